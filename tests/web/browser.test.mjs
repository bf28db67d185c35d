// The web build in headless chromium (software WebGL): it loads and draws, plays rides given by
// query parameters as the desktop program does, keeps progress across a closed tab, takes two
// fingers at once, fetches the promotion feed with the desktop's rules, and fills a phone's
// screen in both orientations. Run by `npm test` here (after scripts/web), and by CI.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { execFileSync } from "node:child_process";
import zlib from "node:zlib";
import { serve, launch, openGame, waitForOutcome, waitForFrames, root, buildDir } from "./harness.mjs";

const fixtures = fs.mkdtempSync(path.join(os.tmpdir(), "mb-web-fixtures-"));
const shots = path.join(buildDir, "screenshots");
let server;
let browser;

// The shipped test track with two hold buttons over it, driving the bike through the chase
// camera's value handlers as the on-screen controls do (the bike in touch control mode):
// Throttle on the right half, SteerRight on the left.
function touchTrackScene() {
  const track = JSON.parse(fs.readFileSync(path.join(root, "assets/scenes/test_track.json"), "utf8"));
  const bike = track.objects.find((o) => o.name === "PoliceBike");
  bike.components.find((c) => c.type === "BikeControl").controlMode = "touch";
  const holdButton = (name, anchorX, method) => ({
    name,
    components: [
      { type: "RectTransform", anchorMin: [anchorX, 0.5], anchorMax: [anchorX, 0.5],
        pivot: [0.5, 0.5], anchoredPosition: [0, 0], sizeDelta: [420, 420] },
      { type: "Image", color: [0.2, 0.5, 1, 0.5] },
      { type: "Button",
        onPointerDown: { target: { ref: "MainCamera" }, method, arg: 1.0 },
        onPointerUp: { target: { ref: "MainCamera" }, method, arg: 0.0 } },
    ],
  });
  track.objects.push({
    name: "TouchControls",
    components: [{ type: "Canvas", sortingOrder: 20, matchMode: "ShorterSide", referenceResolution: [1920, 1080] }],
    children: [holdButton("SteerRight", 0.25, "BikeSteer"), holdButton("Throttle", 0.75, "BikeAccelForward")],
  });
  return track;
}

// A small solid-colour PNG (icons of a feed served over http must be real images).
function png(width, height, [r, g, b]) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = 0xffffffff;
    for (const byte of buf) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
    const out = Buffer.alloc(body.length + 8);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), body.length + 4);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);  // 8-bit RGB
  const rows = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) rows.set([r, g, b], y * (width * 3 + 1) + 1 + x * 3);
  }
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header), chunk("IDAT", zlib.deflateSync(rows)), chunk("IEND", Buffer.alloc(0))]);
}

const feedPackages = ["com.example.one", "com.example.two", "com.example.three"];

before(async () => {
  assert.ok(fs.existsSync(path.join(buildDir, "motorbike.wasm")), `no web build in ${buildDir}: run scripts/web`);
  fs.copyFileSync(path.join(root, "tests/rides/level01-3stars.json"), path.join(fixtures, "level01-3stars.json"));
  fs.writeFileSync(path.join(fixtures, "touch_track.json"), JSON.stringify(touchTrackScene()));
  fs.writeFileSync(path.join(fixtures, "unlock_ride.json"),
    JSON.stringify({ events: [{ t: 2, click: "RewardedUnlockButton" }] }));
  fs.writeFileSync(path.join(fixtures, "icon.png"), png(64, 64, [40, 140, 255]));
  fs.writeFileSync(path.join(fixtures, "single_icon_ride.json"),
    JSON.stringify({ events: [{ t: 2.5, click: "AdsDemo/PromoPanel/SingleIcon" }] }));
  fs.mkdirSync(shots, { recursive: true });
  server = await serve({ fixtures });
  fs.writeFileSync(path.join(fixtures, "feed.json"), JSON.stringify(
    feedPackages.map((p) => ({ PackageName: p, Link: server.url + "fixtures/icon.png" }))));
  browser = await launch();
});

after(async () => {
  await browser?.close();
  await server?.close();
  fs.rmSync(fixtures, { recursive: true, force: true });
});

// Distinct colours in the canvas, read right after one of the game's frames (before the
// browser may clear the drawing buffer).
async function canvasColours(page) {
  return page.evaluate(() => new Promise((resolve) => {
    requestAnimationFrame(() => requestAnimationFrame(() => {
      const src = document.getElementById("canvas");
      const c = document.createElement("canvas");
      c.width = 160;
      c.height = 90;
      const g = c.getContext("2d");
      g.drawImage(src, 0, 0, c.width, c.height);
      const px = g.getImageData(0, 0, c.width, c.height).data;
      const seen = new Set();
      for (let i = 0; i < px.length; i += 4) seen.add((px[i] << 16) | (px[i + 1] << 8) | px[i + 2]);
      resolve(seen.size);
    }));
  }));
}

// A run to its outcome line in a fresh browser context: no progress from other runs. Small, as
// software WebGL draws every frame of it.
async function timedRun(query) {
  const context = await browser.createBrowserContext();
  try {
    const game = await openGame(context, server.url, query, { width: 480, height: 270 });
    return { outcome: await waitForOutcome(game), line: game.lines.find((l) => l.startsWith("{")) };
  } finally {
    await context.close();
  }
}

// The desktop program next to this build, if one has been built (CI builds build-tests first).
function desktopProgram() {
  for (const p of [process.env.MB_DESKTOP_PROGRAM, "build-tests/motorbike", "build/motorbike"]) {
    if (p && fs.existsSync(path.resolve(root, p))) return path.resolve(root, p);
  }
  return null;
}

test("the page loads, hides the loading bar and draws the test track", async () => {
  const game = await openGame(browser, server.url, "scene=test_track");
  try {
    await waitForFrames(game, 20);
    assert.equal(await game.page.$eval("#loading", (e) => e.hidden), true);
    assert.ok((await canvasColours(game.page)) > 40, "the canvas shows no picture");
    assert.deepEqual(game.errors, []);
    assert.ok(!game.lines.some((l) => l.startsWith("[error]")), game.lines.join("\n"));
  } finally {
    await game.page.close();
  }
});

test("a ride given by query parameters", async (t) => {
  // The level run's own three-star ride of level 1 (a proof ride of about 25 s), as CI plays
  // it headless on the desktop.
  const ride = path.join(root, "tests/rides/level01-3stars.json");
  const query = "level=0&ride=fixtures/level01-3stars.json&seed=1&max-seconds=30";
  const first = await timedRun(query);

  await t.test("wins the level as the desktop program's headless run does", () => {
    assert.equal(first.outcome.outcome, "won", first.line);
    assert.equal(first.outcome.stars, 3);
    assert.equal(first.outcome.frames, 1800);
    assert.equal(first.outcome.errors, 0);
    assert.deepEqual(first.outcome.ride_errors, []);
    const program = desktopProgram();
    if (!program) {
      t.diagnostic("no desktop build found: compared with the ride's promise only");
      return;
    }
    const out = execFileSync(program, ["--headless", "--level", "0", "--ride", ride, "--seed", "1",
      "--max-seconds", "30", "--data-dir", fs.mkdtempSync(path.join(os.tmpdir(), "mb-desktop-"))],
      { encoding: "utf8", env: { ...process.env, ALSOFT_DRIVERS: "null", SDL_VIDEODRIVER: "offscreen" } });
    const desktop = JSON.parse(out.trim().split("\n").pop());
    // Not bit for bit (the maths libraries differ): the same result, stars, score and screens.
    for (const field of ["outcome", "stars", "Score", "Coins", "frames", "screens", "gameOverReason"]) {
      assert.deepEqual(first.outcome[field], desktop[field], field);
    }
  });

  await t.test("gives the same outcome line again with the same seed", async () => {
    const second = await timedRun(query);
    assert.equal(second.line, first.line);
  });
});

test("keys in the page drive the bike and start the sound", async () => {
  const game = await openGame(browser, server.url, "scene=test_track&max-seconds=4");
  try {
    await waitForFrames(game, 3);
    // Phones' browsers hold sound back until a gesture (headless chromium does not): put the
    // game's sound in that state, then the first key must start it.
    const count = await game.page.evaluate(async () => {
      await Promise.all(window.motorbikeAudioContexts.map((c) => c.suspend()));
      return window.motorbikeAudioContexts.length;
    });
    assert.ok(count > 0, "the game made no audio context");
    await game.page.keyboard.down("KeyW");
    await game.page.waitForFunction(
      () => window.motorbikeAudioContexts.every((c) => c.state === "running"), { timeout: 10000 });
    const outcome = await waitForOutcome(game);
    assert.ok(outcome.bike.speed > 30, `speed ${outcome.bike.speed}`);
  } finally {
    await game.page.close();
  }
});

test("a hidden page is silent and its sound goes on when it shows again", async () => {
  const game = await openGame(browser, server.url, "scene=test_track&max-seconds=6");
  try {
    await waitForFrames(game, 3);
    await game.page.keyboard.press("KeyW");  // the gesture that lets sound start
    await game.page.waitForFunction(
      () => window.motorbikeAudioContexts.length > 0 &&
        window.motorbikeAudioContexts.every((c) => c.state === "running"), { timeout: 10000 });
    const setHidden = (hidden) => game.page.evaluate((h) => {
      Object.defineProperty(document, "hidden", { configurable: true, get: () => h });
      Object.defineProperty(document, "visibilityState", {
        configurable: true, get: () => (h ? "hidden" : "visible") });
      document.dispatchEvent(new Event("visibilitychange"));
    }, hidden);
    await setHidden(true);
    await game.page.waitForFunction(
      () => window.motorbikeAudioContexts.every((c) => c.state === "suspended"), { timeout: 10000 });
    await setHidden(false);
    await game.page.waitForFunction(
      () => window.motorbikeAudioContexts.every((c) => c.state === "running"), { timeout: 10000 });
  } finally {
    await game.page.close();
  }
});

test("two fingers held on two on-screen buttons both act", async () => {
  const page = await browser.newPage();
  await page.setViewport({ width: 800, height: 450, hasTouch: true, isMobile: false });
  const lines = [];
  page.on("console", (m) => lines.push(m.text()));
  try {
    await page.goto(server.url + "?scene-file=fixtures/touch_track.json&max-seconds=5&seed=1", { waitUntil: "load" });
    await waitForFrames({ page }, 5);
    const cdp = await page.createCDPSession();
    // Left finger on SteerRight, right finger on Throttle, both held to the end of the run.
    await cdp.send("Input.dispatchTouchEvent", {
      type: "touchStart",
      touchPoints: [{ x: 200, y: 225, id: 1 }, { x: 600, y: 225, id: 2 }],
    });
    const outcome = await waitForOutcome({ page, lines, errors: [] });
    assert.ok(outcome.bike.speed > 20, `throttle did not act: speed ${outcome.bike.speed}`);
    assert.ok(Math.abs(outcome.bike.position[0]) > 0.5,
      `steering did not act: the bike kept to x = ${outcome.bike.position[0]}`);
  } finally {
    await page.close();
  }
});

test("progress written in one tab is read back after it closed", async () => {
  // The ads demo's rewarded unlock adds one to the stored unlocked level: done in two tabs one
  // after the other, the second can only store 2 if it read the first tab's 1.
  const query = "scene=ads_demo&ride=fixtures/unlock_ride.json&max-seconds=6" +
    "&set=AdsRewardedVideoSeconds=1&set=VideoAdsLatencySeconds=0.2&set=DisplayAdsLatencySeconds=0.2";
  const unlocked = async (page) => page.evaluate(() => {
    for (let i = 0; i < localStorage.length; ++i) {
      const k = localStorage.key(i);
      if (k.startsWith("motorbike.prefs:") && k.endsWith(":UnlockLevels")) return localStorage.getItem(k);
    }
    return null;
  });
  const context = await browser.createBrowserContext();
  try {
    for (const expected of ["1", "2"]) {
      const game = await openGame(context, server.url, query, { width: 480, height: 270 });
      await waitForOutcome(game);
      assert.equal(await unlocked(game.page), expected);
      await game.page.close();
    }
  } finally {
    await context.close();
  }
});

test("a level's best run is kept in local storage across a reload", async () => {
  // The first run wins level 1 and keeps its best run; the page opened again in the same
  // browser races it as the ghost.
  const query = "level=0&ride=fixtures/level01-3stars.json&seed=1&max-seconds=30";
  const context = await browser.createBrowserContext();
  try {
    const first = await openGame(context, server.url, query, { width: 480, height: 270 });
    const won = await waitForOutcome(first);
    assert.equal(won.outcome, "won");
    assert.equal(won.ghost.newBest, true, JSON.stringify(won.ghost));
    assert.equal(won.ghost.time, null);
    const kept = await first.page.evaluate(() => {
      for (let i = 0; i < localStorage.length; ++i) {
        if (localStorage.key(i).includes("level01.ghost")) return true;
      }
      return false;
    });
    assert.ok(kept, "no local-storage entry for the best run");
    await first.page.close();

    const again = await openGame(context, server.url, query, { width: 480, height: 270 });
    const raced = await waitForOutcome(again);
    assert.equal(raced.ghost.time, won.ghost.run, JSON.stringify(raced.ghost));
    assert.equal(raced.ghost.shown, true);
    assert.equal(raced.errors, 0);
    await again.page.close();
  } finally {
    await context.close();
  }
});

test("the promotion feed comes through the browser's fetch with the size rule", async (t) => {
  const feed = encodeURIComponent(server.url + "fixtures/feed.json");
  await t.test("a feed and its icons over http", async () => {
    const { outcome } = await timedRun(`scene=ads_demo&max-seconds=3&set=PromotionFeedUrl=${feed}`);
    assert.deepEqual(outcome.promoted, feedPackages);
  });
  await t.test("a reply over the size limit is refused", async () => {
    const { outcome } = await timedRun(`scene=ads_demo&max-seconds=3&set=PromotionFeedUrl=${feed}&set=PromotionFeedMaxBytes=64`);
    assert.deepEqual(outcome.promoted, []);
  });
  await t.test("an icon over its size limit is left out", async () => {
    const { outcome } = await timedRun(`scene=ads_demo&max-seconds=3&set=PromotionFeedUrl=${feed}&set=PromotionIconMaxBytes=32`);
    assert.deepEqual(outcome.promoted, []);
  });
});

test("a promoted game's store page opens in a new tab", async () => {
  const context = await browser.createBrowserContext();
  try {
    const opened = new Promise((resolve) => {
      context.on("targetcreated", (t) => { if (t.url().startsWith("https://")) resolve(t.url()); });
    });
    const game = await openGame(context, server.url, "scene=ads_demo&ride=fixtures/single_icon_ride.json&max-seconds=4",
      { width: 1280, height: 720 });
    const url = await opened;
    assert.match(url, /^https:\/\/play\.google\.com\/store\/apps\/details\?id=com\.toycity\./);
    // The game waits in its own tab while the player looks at the store.
    await game.page.bringToFront();
    const outcome = await waitForOutcome(game);
    assert.deepEqual(outcome.opened_urls, [url]);
  } finally {
    await context.close();
  }
});

test("a phone's screen is filled at its pixel ratio in portrait and landscape", async () => {
  const page = await browser.newPage();
  const phone = { width: 412, height: 915, deviceScaleFactor: 2.6, isMobile: true, hasTouch: true };
  try {
    await page.setViewport(phone);
    await page.goto(server.url + "?scene=test_track", { waitUntil: "load" });
    await waitForFrames({ page }, 10);
    // Drawn at the device's pixels (to a pixel: 915 x 2.6 rounds either way), never scrolled.
    const fills = async (w, h) => {
      const [cw, ch, sx, sy] = await page.evaluate(() => {
        const c = document.getElementById("canvas");
        return [c.width, c.height, window.scrollX, window.scrollY];
      });
      assert.ok(Math.abs(cw - w * 2.6) <= 1 && Math.abs(ch - h * 2.6) <= 1, `canvas ${cw}x${ch} for ${w}x${h}`);
      assert.deepEqual([sx, sy], [0, 0]);
    };
    await fills(412, 915);
    await page.screenshot({ path: path.join(shots, "phone-portrait.png") });
    await page.setViewport({ ...phone, width: 915, height: 412 });
    await page.waitForFunction(() => document.getElementById("canvas").width > document.getElementById("canvas").height);
    await waitForFrames({ page }, (await page.evaluate(() => window.motorbikeFrames)) + 5);
    await fills(915, 412);
    await page.screenshot({ path: path.join(shots, "phone-landscape.png") });
  } finally {
    await page.close();
  }
});

// The page as an installed web app: its manifest and icons, and a second visit with the server
// gone, served by the service worker from what the first visit cached.
test("the web app: manifest, icons and an offline second visit", async (t) => {
  await t.test("the manifest names the game and its icons, and every icon is served", async () => {
    const manifest = await (await fetch(server.url + "manifest.webmanifest")).json();
    assert.equal(manifest.name, "Police Bike");
    assert.equal(manifest.display, "fullscreen");
    assert.equal(manifest.orientation, "any");
    assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/);
    const sizes = manifest.icons.map((i) => i.sizes);
    assert.ok(sizes.includes("192x192") && sizes.includes("512x512"), sizes.join(" "));
    for (const icon of manifest.icons) {
      const reply = await fetch(new URL(icon.src, server.url));
      assert.equal(reply.status, 200, icon.src);
      const bytes = Buffer.from(await reply.arrayBuffer());
      if (icon.type === "image/png") {
        assert.equal(bytes.subarray(1, 4).toString("ascii"), "PNG", icon.src);
        const [w, h] = icon.sizes.split("x").map(Number);
        assert.deepEqual([bytes.readUInt32BE(16), bytes.readUInt32BE(20)], [w, h], icon.src);
      } else {
        assert.match(bytes.toString("utf8"), /<svg[^>]*viewBox/, icon.src);
      }
    }
  });

  await t.test("a second visit starts and plays with the server stopped", async () => {
    // A server of its own, stopped under the open browser after the first visit.
    const own = await serve();
    const context = await browser.createBrowserContext();
    try {
      const first = await openGame(context, own.url, "scene=test_track", { width: 480, height: 270 });
      await waitForFrames(first, 5);
      await first.page.evaluate(async () => {
        const registration = await navigator.serviceWorker.ready;
        return registration.active.state;
      });
      await first.page.close();
      await own.close();
      const again = await openGame(context, own.url, "scene=test_track", { width: 480, height: 270 });
      try {
        await waitForFrames(again, 20);
        assert.ok((await canvasColours(again.page)) > 40, "the offline page shows no picture");
        assert.deepEqual(again.errors, []);
      } finally {
        await again.page.close();
      }
    } finally {
      await context.close();
      await own.close().catch(() => {});
    }
  });
});

// A bad query parameter stops the page with its reason on it and a way to start plainly, as a
// bad flag stops the desktop program with one line.
test("a bad query parameter is shown on the page, with a plain start", async () => {
  const cases = [
    ["level=abc", /level=abc: expected a plain decimal number/],
    ["level=0x0b", /expected a plain decimal number/],
    ["level=-1", /expected a plain decimal number/],
    ["max-seconds=abc", /expected a number of seconds/],
    ["seed=xyz", /seed=xyz/],
    ["foo=1", /unknown parameter foo/],
    ["data-dir=/tmp", /unknown parameter data-dir/],
    ["level=1&level=2", /level is given more than once/],
    ["level=9999", /--level.*9999/],
    ["set=Nope=1", /Nope/],
  ];
  const context = await browser.createBrowserContext();
  try {
    for (const [query, message] of cases) {
      const game = await openGame(context, server.url, query, { width: 480, height: 270 });
      try {
        await game.page.waitForSelector("#failed:not([hidden])", { timeout: 30000 });
        const text = await game.page.$eval("#failed-text", (e) => e.textContent);
        assert.match(text, message, query);
        assert.equal(await game.page.$eval("#loading", (e) => e.hidden), true, query);
        const link = await game.page.$eval("#failed-link", (e) => e.href);
        assert.equal(new URL(link).search, "", query);
      } finally {
        await game.page.close();
      }
    }
  } finally {
    await context.close();
  }
});

// With the page's storage full the game goes on, and says once that progress cannot be kept.
test("a full storage is told to the player once, and the game goes on", async () => {
  const query = "scene=ads_demo&ride=fixtures/unlock_ride.json&max-seconds=6" +
    "&set=AdsRewardedVideoSeconds=1&set=VideoAdsLatencySeconds=0.2&set=DisplayAdsLatencySeconds=0.2";
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.setViewport({ width: 480, height: 270 });
    // Local storage filled to its quota before the game starts.
    await page.evaluateOnNewDocument(() => {
      // Ever smaller blocks until not one more character fits.
      let n = 0;
      for (let size = 1 << 20; size >= 1; size >>= 1) {
        const block = "x".repeat(size);
        try {
          for (;;) localStorage.setItem("filler" + n++, block);
        } catch {
          // this size no longer fits: try a smaller one
        }
      }
    });
    const lines = [];
    page.on("console", (m) => lines.push(m.text()));
    await page.goto(server.url + "?" + query, { waitUntil: "load" });
    const outcome = await waitForOutcome({ page, lines, errors: [] });
    assert.ok(outcome.frames > 0);
    const told = lines.filter((l) => l.includes("Toast: Progress Can't Be Saved On This Device!"));
    assert.equal(told.length, 1, lines.slice(-30).join("\n"));
  } finally {
    await context.close();
  }
});
