// Shared by the browser tests and the load benchmark: a static file server on loopback for the
// web build (and, under /fixtures/, files the tests hand to the page), and Debian's chromium
// driven by puppeteer-core.
import http from "node:http";
import fs from "node:fs";
import path from "node:path";
import os from "node:os";
import { execFileSync } from "node:child_process";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, "../..");
export const buildDir = path.resolve(process.env.MB_WEB_OUT || path.join(root, "build-web"));

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".mjs": "text/javascript",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".json": "application/json",
  ".png": "image/png",
  ".svg": "image/svg+xml",
  ".webmanifest": "application/manifest+json",
};

// Serves `buildDir` at / and `fixtures` (a folder) at /fixtures/. Paths that leave either
// folder are refused. Resolves to { url, close }.
export function serve({ fixtures = null } = {}) {
  const server = http.createServer((req, res) => {
    let pathname;
    try {
      pathname = decodeURIComponent(new URL(req.url, "http://x").pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    let base = buildDir;
    if (fixtures && pathname.startsWith("/fixtures/")) {
      base = fixtures;
      pathname = pathname.slice("/fixtures".length);
    }
    if (pathname.endsWith("/")) pathname += "index.html";
    const file = path.resolve(base, "." + pathname);
    if (!file.startsWith(base + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.readFile(file, (err, data) => {
      if (err) {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, {
        "Content-Type": types[path.extname(file)] || "application/octet-stream",
        "Cache-Control": "no-store",
      });
      res.end(data);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      // Closing also drops the browser's kept-alive connections, so the server is gone at once
      // (a test of the page offline stops it under an open browser).
      const close = () => new Promise((r) => {
        server.close(r);
        server.closeAllConnections();
      });
      resolve({ url: `http://127.0.0.1:${port}/`, close });
    });
  });
}

// Chromium from the setting MB_CHROMIUM, else the first of chromium / chromium-browser on PATH.
export function chromiumPath() {
  if (process.env.MB_CHROMIUM) return process.env.MB_CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    try {
      return execFileSync("which", [name], { encoding: "utf8" }).trim();
    } catch {
      // try the next name
    }
  }
  throw new Error("no chromium on PATH (install Debian's chromium or set MB_CHROMIUM)");
}

// Headless chromium with software WebGL and no calls home. `userDataDir` keeps local storage
// between launches when given.
export async function launch({ userDataDir } = {}) {
  const dir = userDataDir || fs.mkdtempSync(path.join(os.tmpdir(), "mb-chromium-"));
  const args = [
    "--headless=new",
    "--disable-gpu-sandbox",
    "--use-angle=swiftshader",
    "--enable-unsafe-swiftshader",
    "--ignore-gpu-blocklist",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-background-timer-throttling",
    "--disable-renderer-backgrounding",
    "--disable-backgrounding-occluded-windows",
    "--autoplay-policy=user-gesture-required",
  ];
  // Chromium refuses to start as root with its sandbox; a normal user keeps it.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(),
    headless: true,
    userDataDir: dir,
    args,
    protocolTimeout: 240000,
  });
  return browser;
}

// Opens the page with the given query, collecting console lines. Resolves once the page has
// started loading; use waitFor* below.
// `where` is the browser or one of its contexts (each context has its own local storage).
export async function openGame(where, baseUrl, query = "", viewport = { width: 800, height: 600 }) {
  const page = await where.newPage();
  await page.setViewport(viewport);
  const lines = [];
  const errors = [];
  page.on("console", (m) => lines.push(m.text()));
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(baseUrl + (query ? "?" + query : ""), { waitUntil: "load" });
  return { page, lines, errors };
}

// The one-line JSON outcome a timed run prints at its end.
export async function waitForOutcome(game, timeoutMs = 180000) {
  const start = Date.now();
  for (;;) {
    const line = game.lines.find((l) => l.startsWith("{") && l.includes('"frames"'));
    if (line) return JSON.parse(line);
    if (game.errors.length) throw new Error("page error: " + game.errors.join("; "));
    if (Date.now() - start > timeoutMs) {
      throw new Error("no outcome line; console:\n" + game.lines.slice(-20).join("\n"));
    }
    await new Promise((r) => setTimeout(r, 100));
  }
}

export async function waitForFrames(game, count, timeoutMs = 60000) {
  await game.page.waitForFunction((n) => (window.motorbikeFrames || 0) >= n, { timeout: timeoutMs }, count);
}
