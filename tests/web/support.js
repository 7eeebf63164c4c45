// What the browser tests share: the page served by a private gamed (over a private redis-server) on
// a loopback port, and Debian's chromium driven over the DevTools protocol.
'use strict';

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const net = require('node:net');
const puppeteer = require('puppeteer-core');

const repo = path.resolve(__dirname, '..', '..');
const webOut = process.env.BREV_WEB_OUT || path.join(repo, 'build', 'web');
const gamedProgram = process.env.BREV_GAMED || path.join(repo, 'build', 'bin', 'brevantolmirade-gamed');
const gameProgram = process.env.BREV_GAME || path.join(repo, 'build', 'bin', 'brevantolmirade');
const chromium = process.env.BREV_CHROMIUM || '/usr/bin/chromium';
const secret = 'browser-test-secret-0123456789abcdef0123';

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

// A copy of the built page (changed first by `prepare(root)`, if given) served by a plain static server,
// no game service; the server and the copy go when the test ends. Gives { server, root }.
async function servePage(t, prepare = () => {}) {
  const { folder, root } = pageFolder();
  prepare(root);
  const server = await startStaticServer(root);
  t.after(async () => {
    await server.close();
    fs.rmSync(folder, { recursive: true, force: true });
  });
  return { server, root };
}

// A redis-server and a gamed serving `root` beside the API; stop() ends both and removes the folder.
async function startService(extra = {}) {
  const { folder, root } = pageFolder(extra);
  const redisPort = await freePort();
  const redis = spawn('redis-server', ['--port', String(redisPort), '--bind', '127.0.0.1', '--save', '',
    '--appendonly', 'no', '--dir', folder], { stdio: 'ignore' });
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

// The game's board on the gamed (the build's default id, which the gamed's default serves).
const Board = 'CgkIlP7tq8EbEAIQAQ';

// The service's board as another device sees it: the top rows, {count, entries: [{name, value, …}]}.
async function serviceBoard(service) {
  const call = async (method, path, token, body) => {
    const reply = await fetch(new URL(path, service.url), {
      method,
      headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}) },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(5000),
    });
    const answer = await reply.json();
    if (!reply.ok) throw new Error(`${method} ${path}: ${reply.status} ${JSON.stringify(answer)}`);
    return answer;
  };
  const { token } = await call('POST', '/v1/auth/device',
    undefined, { deviceId: 'browser-test-observer', deviceSecret: 'observer-secret-0123456789', name: 'Observer' });
  return call('GET', `/v1/leaderboards/${Board}/top?rows=25`, token);
}

// A plain static server (no game service) for `root` on a loopback port; close() stops it.
async function startStaticServer(root) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.json': 'application/json',
    '.css': 'text/css', '.svg': 'image/svg+xml', '.png': 'image/png', '.webmanifest': 'application/manifest+json' };
  const requests = [];
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    requests.push(url.pathname);
    // A path that starts with '/' normalises to one inside the root.
    const file = path.join(root, path.normalize(decodeURIComponent(url.pathname)));
    const name = url.pathname.endsWith('/') ? path.join(file, 'index.html') : file;
    if (!name.startsWith(root) || !fs.existsSync(name) || !fs.statSync(name).isFile()) {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found');
      return;
    }
    // As static servers do: the file's time, and no word on caching (browsers then guess).
    response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream',
      'Last-Modified': fs.statSync(name).mtime.toUTCString() });
    fs.createReadStream(name).pipe(response);
  });
  server.requestTimeout = 10000;
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    requests,
    close: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); }),
  };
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
// scale: the device pixel ratio (a phone's 2.625 or 3).
async function openPage(browser, { width = 540, height = 960, touch = false, scale = 1 } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, hasTouch: touch, isMobile: touch, deviceScaleFactor: scale });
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

// Where the scene puts its buttons in a 540x960 portrait page (as in the window's screenshots):
// the watch button's top, the settings button in the bottom bar, which keeps the banner's strip
// (84 pixels at this width) free below it from the start.
const WatchButton = [270, 660];
const OptionsButton = [484, 831];

// state(), or null while the game has not made its session yet.
function state(page) {
  return page.evaluate(() => {
    try {
      return window.brevantolmirade.state();
    } catch {
      return null;
    }
  });
}

async function until(page, check, what, timeoutMs = 30000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const now = await state(page);
    if (now && check(now)) return now;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}; state ${JSON.stringify(now)}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// The game is playing: the board has answered and the opening's animations are over.
async function reachPlay(page) {
  // The avatar on its pillar: the start sequence is over, and the interface opens after it.
  const playing = await until(page, (s) => s.AdsWatchedCount !== null && s.CurrentUsersCount !== null &&
    s.avatarPillar !== null && s.openModals.length === 0, 'play');
  await new Promise((resolve) => setTimeout(resolve, 6000));
  return playing;
}

// The players on the service's board, as {name, value}.
async function boardEntries(service) {
  return (await serviceBoard(service)).entries.map(({ name, value }) => ({ name, value }));
}

// Score submissions the service accepted, as the page's network saw them.
function acceptedScores(page) {
  const accepted = [];
  page.on('response', (response) => {
    const { pathname } = new URL(response.url());
    if (response.request().method() === 'POST' && /^\/v1\/leaderboards\/[^/]+\/scores$/.test(pathname) &&
        response.status() === 200) accepted.push(pathname);
  });
  return accepted;
}

// The network off for the page, and the game service's API refused at the browser as well: chromium
// lets a page being left (a reload) reach the network in offline mode, and a retry due then would
// deliver the score before the test could see it queued. Both through one DevTools session of our
// own: with its requests intercepted, puppeteer's offline mode did not outlast the reload (the new
// page counted itself online and never heard "online"). Returns the way back online, which lifts
// the refusal first so that the page's "online" finds the service.
async function goOffline(page) {
  const session = await page.createCDPSession();
  session.on('Fetch.requestPaused', ({ requestId }) =>
    session.send('Fetch.failRequest', { requestId, errorReason: 'InternetDisconnected' }).catch(() => {}));
  await session.send('Fetch.enable', { patterns: [{ urlPattern: '*/v1/*', requestStage: 'Request' }] });
  const network = (offline) => session.send('Network.emulateNetworkConditions',
    { offline, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  await session.send('Network.enable');
  await network(true);
  return async () => {
    await session.send('Fetch.disable');
    await network(false);
    await session.detach();
  };
}

module.exports = { repo, webOut, gameProgram, pageFolder, servePage, startService, startStaticServer, serviceBoard,
  launchBrowser, openPage, waitFor, WatchButton, OptionsButton, state, until, reachPlay, boardEntries, acceptedScores,
  goOffline };
