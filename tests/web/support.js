// What the browser tests share: the page served by a private gamed (over a private redis-server) on
// a loopback port, and Debian's chromium driven over the DevTools protocol.
'use strict';

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const net = require('node:net');
const puppeteer = require('puppeteer-core');

const repo = path.resolve(__dirname, '..', '..');
const webOut = process.env.BREV_WEB_OUT || path.join(repo, 'build', 'web');
const pageInfoPath = process.env.BREV_WEB_PAGE_INFO || path.join(repo, 'build', 'web-tree', 'web-page.json');
const gamedProgram = process.env.BREV_GAMED || path.join(repo, 'build', 'bin', 'brevantolmirade-gamed');
const gameProgram = process.env.BREV_GAME || path.join(repo, 'build', 'bin', 'brevantolmirade');
const chromium = process.env.BREV_CHROMIUM || '/usr/bin/chromium';
const secret = 'browser-test-secret-0123456789abcdef0123';

function pageInfo() {
  return JSON.parse(fs.readFileSync(pageInfoPath, 'utf8'));
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function waitFor(check, what, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  return new Promise((resolve, reject) => {
    const poll = () => {
      let value;
      try {
        value = check();
      } catch (error) {
        return reject(error);
      }
      if (value) return resolve(value);
      if (Date.now() > deadline) return reject(new Error(`timed out waiting for ${what}`));
      setTimeout(poll, 20);
    };
    poll();
  });
}

function stopProcess(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    const timer = setTimeout(() => child.kill('SIGKILL'), 10000);
    child.once('exit', () => {
      clearTimeout(timer);
      resolve();
    });
    child.kill('SIGTERM');
  });
}

// Copies the built page into a fresh folder, with `extra` files ({relative path: text}) beside it.
function pageFolder(extra = {}) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'brev-web-'));
  const root = path.join(folder, 'root');
  fs.cpSync(webOut, root, { recursive: true, preserveTimestamps: true });
  for (const [name, text] of Object.entries(extra)) {
    fs.mkdirSync(path.dirname(path.join(root, name)), { recursive: true });
    fs.writeFileSync(path.join(root, name), text);
  }
  return { folder, root };
}

// A redis-server and a gamed serving `root` beside the API; stop() ends both and removes the folder.
async function startService(extra = {}) {
  const { folder, root } = pageFolder(extra);
  const redisPort = await freePort();
  const redis = spawn('redis-server', ['--port', String(redisPort), '--bind', '127.0.0.1', '--save', '',
    '--appendonly', 'no', '--dir', folder], { stdio: 'ignore' });
  await waitFor(() => redis.exitCode === null && fs.existsSync(folder), 'redis-server');
  let log = '';
  let gamed;
  const started = Date.now();
  // Redis takes a moment to accept: the gamed refuses to start until it answers, so try again.
  for (;;) {
    log = '';
    gamed = spawn(gamedProgram, ['--listen', '127.0.0.1:0', '--redis', `127.0.0.1:${redisPort}`, '--threads', '2',
      '--web-root', root], { env: { ...process.env, BREVANTOLMIRADE_GAMED_SECRET: secret }, stdio: ['ignore', 'pipe', 'pipe'] });
    gamed.stdout.on('data', (chunk) => { log += chunk; });
    gamed.stderr.on('data', (chunk) => { log += chunk; });
    const port = await waitFor(() => {
      const found = /listening on 127\.0\.0\.1:(\d+)/.exec(log);
      if (found) return Number(found[1]);
      if (gamed.exitCode !== null) return -1;
      return 0;
    }, 'the gamed to listen');
    if (port > 0) {
      return {
        root,
        url: `http://127.0.0.1:${port}/`,
        log: () => log,
        async stopGamed() { await stopProcess(gamed); },
        async stop() {
          await stopProcess(gamed);
          await stopProcess(redis);
          fs.rmSync(folder, { recursive: true, force: true });
        },
      };
    }
    if (Date.now() - started > 20000) {
      await stopProcess(redis);
      throw new Error(`the gamed did not start: ${log}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// extraArgs: further chromium switches (the figures script lifts the frame-rate cap with them).
async function launchBrowser(extraArgs = []) {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'brev-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
      '--no-default-browser-check', '--disable-background-networking', ...extraArgs],
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(userDataDir, { recursive: true, force: true });
  };
  return browser;
}

// A page that records console lines, uncaught errors and content-security-policy violations.
async function openPage(browser, { width = 540, height = 960, touch = false } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, hasTouch: touch, isMobile: touch });
  const seen = { console: [], errors: [], violations: [] };
  page.on('console', (message) => seen.console.push({ type: message.type(), text: message.text() }));
  page.on('pageerror', (error) => seen.errors.push(String(error)));
  await page.evaluateOnNewDocument(() => {
    document.addEventListener('securitypolicyviolation', (event) => {
      console.error(`csp violation: ${event.violatedDirective} ${event.blockedURI}`);
    });
  });
  page.on('console', (message) => {
    if (message.text().startsWith('csp violation:')) seen.violations.push(message.text());
  });
  return { page, seen };
}

module.exports = { repo, webOut, gameProgram, pageInfo, startService, launchBrowser, openPage, waitFor };
