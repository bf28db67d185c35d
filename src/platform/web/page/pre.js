// The page's side of the game (runs inside motorbike.js before the program starts).
//
// Query parameters are the program's flags: ?level=2&seed=7&max-seconds=20&ride=rides/a.json
// &set=Name=Value (repeatable), &bonus, &bonus-level=2, &scene-file=scenes/a.json, and
// scene=test_track for a scene shipped in assets/scenes. Rides and scene files are files beside
// the page. An unknown or repeated parameter, or a number that is not plain decimal, stops the
// page with the reason shown, as a bad flag stops the desktop program.
//
// Also here: the loading bar, sound started on the first touch or key (browsers keep audio
// suspended until a gesture) and suspended while the page is hidden, no page gestures under the
// thumbs, and the screen shown when the
// run ends (no tab can be closed from its page, so a tap reloads instead).
(function () {
  "use strict";
  var query = new URLSearchParams(window.location.search);
  var args = [];
  var status = document.getElementById("status");
  var fill = document.getElementById("fill");
  function showStatus(text) { if (status) status.textContent = text; }

  // What went wrong before the game could start is shown on the page, as the desktop program
  // prints it, with a link that starts the game without parameters: never a loading bar that
  // waits for ever.
  var errorLines = [];
  Module["printErr"] = function (text) {
    console.error(text);
    if (text && text.charAt(0) !== "[") errorLines.push(String(text));
    if (errorLines.length > 8) errorLines.shift();
  };
  function showStartError(lines) {
    Module["noInitialRun"] = true;
    var loading = document.getElementById("loading");
    if (loading) loading.hidden = true;
    var box = document.getElementById("failed");
    if (!box) return;
    document.getElementById("failed-text").textContent = lines.join("\n");
    var plain = document.getElementById("failed-link");
    if (plain) plain.href = window.location.pathname;
    box.hidden = false;
  }
  Module["onStartFailed"] = function () {
    showStartError(errorLines.length ? errorLines.slice() : ["The game could not start."]);
  };
  var problems = [];

  // The flags the page knows; each may be given once, but set= (one setting each). Integers are
  // plain decimal, as on the command line; the program checks their ranges.
  var known = { "level": "integer", "bonus-level": "integer", "seed": "integer",
                "max-seconds": "number", "set": "text", "bonus": "switch", "debug-draw": "switch",
                "scene": "text", "scene-file": "text", "ride": "text" };
  var seen = {};
  query.forEach(function (value, name) {
    if (!Object.prototype.hasOwnProperty.call(known, name)) {
      problems.push("unknown parameter " + name + " (the page takes " + Object.keys(known).join(", ") + ")");
      return;
    }
    if (seen[name] && name !== "set") problems.push("the parameter " + name + " is given more than once");
    seen[name] = true;
    if (known[name] === "integer" && !/^[0-9]+$/.test(value)) {
      problems.push(name + "=" + value + ": expected a plain decimal number");
    } else if (known[name] === "number" && !/^[0-9]+(\.[0-9]+)?$/.test(value)) {
      problems.push(name + "=" + value + ": expected a number of seconds");
    }
  });
  ["level", "bonus-level", "seed", "max-seconds"].forEach(function (name) {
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
    else problems.push("scene must be the name of a file in assets/scenes: " + scene);
  }

  // ride= and scene-file= name files beside the page: fetched from the page's own origin into
  // the program's file system before it starts, and handed over as --ride / --scene-file.
  var besideFiles = [];
  [["ride", "/fetched/ride.json"], ["scene-file", "/fetched/scene.json"]].forEach(function (p) {
    var value = query.get(p[0]);
    if (!value) return;
    var url = null;
    try { url = new URL(value, window.location.href); } catch (e) { url = null; }
    if (!url || url.origin !== window.location.origin) {
      problems.push(p[0] + " must be a file beside the page: " + value);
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
          var line = "motorbike: cannot read the " + f.flag + " " + f.url + ": " + e.message;
          console.error(line);
          showStartError([line]);
        });
      });
    }]);
  }
  // On a touch screen the running platform is a phone unless the page is told otherwise.
  var platformSet = query.getAll("set").some(function (s) { return s.indexOf("Platform=") === 0; });
  if (!platformSet && navigator.maxTouchPoints > 0) args.push("--set", "Platform=phone");
  Module["arguments"] = args;
  if (problems.length) {
    problems = problems.map(function (p) { return "motorbike: " + p; });
    problems.forEach(function (p) { console.error(p); });
    showStartError(problems);
  }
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

  // Installed on a home screen and offline: the service worker keeps the game's files.
  if ("serviceWorker" in navigator && window.isSecureContext) {
    window.addEventListener("load", function () {
      navigator.serviceWorker.register("sw.js").catch(function (e) {
        console.warn("motorbike: no offline copy: " + e.message);
      });
    });
  }

  // A phone plays full screen from its first tap (browsers allow it only on a gesture).
  if (navigator.maxTouchPoints > 0) {
    var goFullscreen = function () {
      window.removeEventListener("touchend", goFullscreen, true);
      var el = document.documentElement;
      if (!document.fullscreenElement && el.requestFullscreen) {
        el.requestFullscreen({ navigationUI: "hide" }).catch(function () {});
      }
    };
    window.addEventListener("touchend", goFullscreen, true);
  }

  // The screen stays on while a level is ridden (the game says when); a lock the browser drops
  // when the page is hidden is taken again when it shows.
  var wakeLock = null;
  var riding = false;
  function takeWakeLock() {
    if (!riding || wakeLock || !navigator.wakeLock || document.visibilityState !== "visible") return;
    navigator.wakeLock.request("screen").then(function (lock) {
      wakeLock = lock;
      window.motorbikeWakeLock = true;
      lock.addEventListener("release", function () { wakeLock = null; window.motorbikeWakeLock = false; });
      if (!riding) lock.release();
    }).catch(function () {});
  }
  Module["onRiding"] = function (now) {
    riding = now;
    window.motorbikeRiding = now;
    if (riding) takeWakeLock();
    else if (wakeLock) wakeLock.release();
  };
  document.addEventListener("visibilitychange", takeWakeLock);

  // No browser gestures over the game: pinch, double-tap zoom, pull to refresh, long-press menus.
  ["gesturestart", "gesturechange", "dblclick", "contextmenu", "selectstart"].forEach(function (type) {
    document.addEventListener(type, function (e) { e.preventDefault(); }, { passive: false });
  });
  document.addEventListener("touchmove", function (e) { e.preventDefault(); }, { passive: false });
})();
