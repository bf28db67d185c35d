// Frame rate of the web build on level 12's proof ride in headless chromium (software WebGL),
// on a phone-sized page: 412x915 CSS pixels at a device pixel ratio of 2.6 (a 1071x2379 canvas)
// with RenderScale auto and with RenderScale 1, and at ratio 1 with RenderScale 1. Frames are
// counted by the page's animation frames (the game ticks once in each) over a window after the
// ride has started and `auto` has had time to settle. Prints one JSON line.
//
//   scripts/web && node bench/web_fps.mjs [seconds]        (needs tests/web's npm install)
//
// Aim: at least 30 frames a second with RenderScale auto at ratio 2.6.
import path from "node:path";
import { serve, launch, openGame, root } from "../tests/web/harness.mjs";

const seconds = Math.max(2, Number(process.argv[2] || 10));
const settleSeconds = 12;  // the level loads, the ride starts and auto finds its scale
const cases = process.env.MB_FPS_CASES ? JSON.parse(process.env.MB_FPS_CASES) : [
  { name: "ratio26_auto", ratio: 2.6, scale: "auto" },
  { name: "ratio26_scale1", ratio: 2.6, scale: "1" },
  { name: "ratio1_scale1", ratio: 1, scale: "1" },
];

const server = await serve({ fixtures: path.join(root, "tests", "rides") });
const results = {};
try {
  for (const c of cases) {
    const browser = await launch();
    try {
      const query = `level=11&ride=fixtures/level12-3stars.json&set=RenderScale=${c.scale}` + (c.extra || "");
      const viewport = { width: 412, height: 915, deviceScaleFactor: c.ratio, isMobile: true, hasTouch: true };
      const game = await openGame(browser, server.url, query, viewport);
      await game.page.waitForFunction(() => window.motorbikeFirstFrameMs !== undefined, { timeout: 120000 });
      await new Promise((r) => setTimeout(r, settleSeconds * 1000));
      const figures = await game.page.evaluate((ms) => new Promise((resolve) => {
        const times = [];
        const start = performance.now();
        const tick = (now) => {
          times.push(now);
          if (now - start < ms) requestAnimationFrame(tick);
          else resolve(times);
        };
        requestAnimationFrame(tick);
      }), seconds * 1000);
      const intervals = figures.slice(1).map((t, i) => t - figures[i]).sort((a, b) => a - b);
      const span = figures[figures.length - 1] - figures[0];
      const canvas = await game.page.evaluate(() => {
        const el = document.querySelector("canvas");
        return el ? [el.width, el.height] : null;
      });
      const renderer = game.lines.find((l) => l.includes("renderer: ")) || "";
      results[c.name] = {
        fps: Number(((figures.length - 1) / (span / 1000)).toFixed(1)),
        median_frame_ms: Number(intervals[Math.floor(intervals.length / 2)].toFixed(1)),
        worst_frame_ms: Number(intervals[intervals.length - 1].toFixed(1)),
        canvas,
        renderer: renderer.replace(/^.*renderer: /, ""),
        errors: game.errors.length,
      };
      await game.page.close();
    } finally {
      await browser.close();
    }
  }
} finally {
  await server.close();
}
console.log(JSON.stringify({
  benchmark: "web_fps",
  seconds,
  ...results,
  aim_fps_ratio26_auto: 30,
  aim_met: results.ratio26_auto.fps >= 30,
}));
