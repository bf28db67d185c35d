// The page's side of the game (runs inside motorbike.js before the program starts).
//
// Query parameters are the program's flags: ?level=2&seed=7&max-seconds=20&ride=rides/a.json
// &set=Name=Value (repeatable), &bonus, &scene-file=scenes/a.json, and scene=test_track for a
// scene shipped in assets/scenes. Rides and scene files are files beside the page.
//
// Also here: the loading bar, sound started on the first touch or key (browsers keep audio
// suspended until a gesture) and suspended while the page is hidden, no page gestures under the
// thumbs, and the screen shown when the
// run ends (no tab can be closed from its page, so a tap reloads instead).
(function () {
  "use strict";
  var query = new URLSearchParams(window.location.search);
  var args = [];
  var flagsWithValue = ["level", "seed", "max-seconds"];
  flagsWithValue.forEach(function (name) {
    if (query.has(name)) args.push("--" + name, query.get(name));
  });
  query.getAll("set").forEach(function (s) { args.push("--set", s); });
  if (query.has("bonus") && query.get("bonus") !== "0" && query.get("bonus") !== "false") {
    args.push("--bonus");
  }
  if (query.has("debug-draw")) args.push("--debug-draw");
  // scene=test_track plays assets/scenes/test_track.json instead of the menu (--scene-file).
  var scene = query.get("scene");
  if (scene !== null) {
    if (/^[A-Za-z0-9_-]+$/.test(scene)) args.push("--scene-file", "/assets/scenes/" + scene + ".json");
    else console.error("motorbike: scene must be the name of a file in assets/scenes: " + scene);
  }

  var status = document.getElementById("status");
  var fill = document.getElementById("fill");
  function showStatus(text) { if (status) status.textContent = text; }

  // ride= and scene-file= name files beside the page: fetched from the page's own origin into
  // the program's file system before it starts, and handed over as --ride / --scene-file.
  var besideFiles = [];
  [["ride", "/fetched/ride.json"], ["scene-file", "/fetched/scene.json"]].forEach(function (p) {
    var value = query.get(p[0]);
    if (!value) return;
    var url = null;
    try { url = new URL(value, window.location.href); } catch (e) { url = null; }
    if (!url || url.origin !== window.location.origin) {
      console.error("motorbike: " + p[0] + " must be a file beside the page: " + value);
      showStatus("The " + p[0] + " must be a file beside the page.");
      Module["noInitialRun"] = true;
      return;
    }
    args.push("--" + p[0], p[1]);
    besideFiles.push({ flag: p[0], url: url.href, path: p[1] });
  });
  if (besideFiles.length) {
    Module["preRun"] = (Module["preRun"] || []).concat([function () {
      FS.mkdirTree("/fetched");
      besideFiles.forEach(function (f) {
        addRunDependency(f.path);
        fetch(f.url, { credentials: "same-origin" }).then(function (r) {
          if (!r.ok) throw new Error("HTTP " + r.status);
          return r.arrayBuffer();
        }).then(function (bytes) {
          FS.writeFile(f.path, new Uint8Array(bytes));
          removeRunDependency(f.path);
        }).catch(function (e) {
          console.error("motorbike: cannot read the " + f.flag + " " + f.url + ": " + e.message);
          showStatus("The " + f.flag + " could not be read.");
        });
      });
    }]);
  }
  // On a touch screen the running platform is a phone unless the page is told otherwise.
  var platformSet = query.getAll("set").some(function (s) { return s.indexOf("Platform=") === 0; });
  if (!platformSet && navigator.maxTouchPoints > 0) args.push("--set", "Platform=phone");
  Module["arguments"] = args;
  Module["canvas"] = document.getElementById("canvas");

  // Loading bar: the packed assets report "(done/total)" while they download.
  Module["setStatus"] = function (text) {
    var m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || "");
    if (m && fill) fill.style.width = Math.min(100, (100 * m[1]) / m[2]).toFixed(1) + "%";
    if (text) showStatus(text.replace(/\s*\(.*\)$/, "").replace("Downloading data...", "Loading…"));
  };
  Module["onFrameDrawn"] = function () {
    if (window.motorbikeFirstFrameMs === undefined) {
      window.motorbikeFirstFrameMs = performance.now();
      var loading = document.getElementById("loading");
      if (loading) loading.hidden = true;
    }
    window.motorbikeFrames = (window.motorbikeFrames || 0) + 1;
  };
  Module["onEnded"] = function (message) {
    var ended = document.getElementById("ended");
    if (!ended) return;
    document.getElementById("ended-text").textContent = message;
    ended.hidden = false;
    var again = function () { window.location.reload(); };
    ended.addEventListener("click", again);
    ended.addEventListener("touchend", again);
    window.addEventListener("keydown", again);
  };
  Module["onAbort"] = function (what) {
    showStatus("The game stopped: " + what);
    var loading = document.getElementById("loading");
    if (loading) loading.hidden = false;
  };

  // Every audio context the game makes resumes on the first gesture that counts as one for
  // the browser (a touch that ends, a click, a key).
  var contexts = (window.motorbikeAudioContexts = []);
  ["AudioContext", "webkitAudioContext"].forEach(function (name) {
    var Original = window[name];
    if (!Original) return;
    var Tracked = function (options) {
      var ctx = new Original(options);
      contexts.push(ctx);
      return ctx;
    };
    Tracked.prototype = Original.prototype;
    window[name] = Tracked;
  });
  function resumeSound() {
    contexts.forEach(function (ctx) { if (ctx.state === "suspended") ctx.resume(); });
  }
  ["touchend", "pointerup", "mousedown", "keydown"].forEach(function (type) {
    window.addEventListener(type, resumeSound, { capture: true, passive: true });
  });
  // A hidden page is not heard. Its animation frames stop, so the game cannot pause its sound
  // itself: the page suspends every running audio context while it is hidden and resumes those
  // when it shows again, where they were.
  var suspendedWhileHidden = [];
  document.addEventListener("visibilitychange", function () {
    if (document.hidden) {
      contexts.forEach(function (ctx) {
        if (ctx.state !== "running") return;
        suspendedWhileHidden.push(ctx);
        ctx.suspend();
      });
    } else {
      suspendedWhileHidden.forEach(function (ctx) { ctx.resume(); });
      suspendedWhileHidden = [];
    }
  });

  // No browser gestures over the game: pinch, double-tap zoom, pull to refresh, long-press menus.
  ["gesturestart", "gesturechange", "dblclick", "contextmenu", "selectstart"].forEach(function (type) {
    document.addEventListener(type, function (e) { e.preventDefault(); }, { passive: false });
  });
  document.addEventListener("touchmove", function (e) { e.preventDefault(); }, { passive: false });
})();
