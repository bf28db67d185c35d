// Load benchmark of the web build: its size before compression, and the time from navigation
// to the first drawn frame in headless chromium (software WebGL) served from loopback: a first
// visit in a fresh browser with nothing cached, then a repeat visit in the same browser, served
// by the service worker from what the first visit cached. Prints one JSON line.
//
//   scripts/web && node bench/web_load.mjs [loads]        (needs tests/web's npm install)
//
// Limits: 12 MiB for page, script, wasm and data together; 2000 ms to the first frame.
import fs from "node:fs";
import path from "node:path";
import { serve, launch, buildDir } from "../tests/web/harness.mjs";

const loads = Math.max(1, Number(process.argv[2] || 5));
// The page as a player opens it (the menu), and the test track's heavier first frame.
const pages = { menu: "", test_track: "?scene=test_track" };
const files = ["index.html", "motorbike.js", "motorbike.wasm", "motorbike.data"];
const sizes = Object.fromEntries(files.map((f) => [f, fs.statSync(path.join(buildDir, f)).size]));
const totalBytes = Object.values(sizes).reduce((a, b) => a + b, 0);

const server = await serve();
const results = {};
try {
  for (const [name, query] of Object.entries(pages)) {
    const times = [];
    const repeats = [];
    const visit = async (browser) => {
      const page = await browser.newPage();
      await page.setViewport({ width: 1280, height: 720 });
      await page.goto(server.url + query, { waitUntil: "load" });
      await page.waitForFunction(() => window.motorbikeFirstFrameMs !== undefined, { timeout: 60000 });
      const ms = await page.evaluate(() => window.motorbikeFirstFrameMs);
      return { page, ms };
    };
    for (let i = 0; i < loads; ++i) {
      const browser = await launch();
      try {
        const first = await visit(browser);
        times.push(first.ms);
        // The worker has cached the game once it is active.
        await first.page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
        await first.page.close();
        const again = await visit(browser);
        repeats.push(again.ms);
        await again.page.close();
      } finally {
        await browser.close();
      }
    }
    const stats = (list) => {
      list.sort((a, b) => a - b);
      return { median: Math.round(list[Math.floor(list.length / 2)]), max: Math.round(list[list.length - 1]) };
    };
    results[name] = { ...stats(times), repeat: stats(repeats) };
  }
} finally {
  await server.close();
}
const limitBytes = 12 * 1024 * 1024;
const limitMs = 2000;
console.log(JSON.stringify({
  benchmark: "web_load",
  total_bytes: totalBytes,
  total_mib: Number((totalBytes / 1048576).toFixed(2)),
  limit_bytes: limitBytes,
  files: sizes,
  loads,
  first_frame_ms_menu_median: results.menu.median,
  first_frame_ms_menu_max: results.menu.max,
  first_frame_ms_track_median: results.test_track.median,
  first_frame_ms_track_max: results.test_track.max,
  repeat_visit_ms_menu_median: results.menu.repeat.median,
  repeat_visit_ms_menu_max: results.menu.repeat.max,
  repeat_visit_ms_track_median: results.test_track.repeat.median,
  aim_first_visit_ms: 1500,
  aim_repeat_visit_ms: 600,
  limit_ms: limitMs,
  within_limits: totalBytes <= limitBytes && Object.values(results).every((r) => r.max <= limitMs),
}));
