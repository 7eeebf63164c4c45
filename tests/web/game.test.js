// The game in the page, through its test contract: ?scenario= traces on the console, state(),
// firstFrameMs; and real touches on a canvas served by the gamed.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { PNG } = require('pngjs');
const { gameProgram, servePage, startService, launchBrowser, openPage, WatchButton, OptionsButton,
  state, until, reachPlay, boardEntries, acceptedScores, goOffline } = require('./support');

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

// Scenarios played both by the headless runner and by the page.
const scenarios = {
  'watch.json': { frames: 900, input: [{ frame: 400, tap: 'WatchButton' }] },
  'settings.json': {
    frames: 700,
    gameService: { players: [{ name: 'Ann', score: 40 }, { name: 'Boris', score: 6 }] },
    input: [{ frame: 300, tap: 'OptionsButton' }, { frame: 360, tap: 'LanguageButton' },
      { frame: 420, tap: 'SoundOffButton' }, { frame: 480, key: 'back' }],
  },
  'retry.json': {
    frames: 800,
    gameService: { signIn: ['fail', 'ok'], silentSignIn: ['fail'] },
    input: [{ frame: 500, tap: 'RetryButton' }],
  },
};

function headlessTrace(name) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'brev-headless-'));
  try {
    const scenario = path.join(folder, name);
    fs.writeFileSync(scenario, JSON.stringify(scenarios[name]));
    const trace = path.join(folder, 'trace.jsonl');
    execFileSync(gameProgram, ['--headless', '--scenario', scenario, '--data-dir', path.join(folder, 'data'),
      '--trace', trace], { stdio: 'pipe' });
    return fs.readFileSync(trace, 'utf8').trim().split('\n').map((text) => JSON.parse(text));
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// Plays a scenario in the page and returns its trace lines, the end line last.
async function browserTrace(service, name) {
  const { page, seen } = await openPage(browser);
  const lines = [];
  let ended;
  const done = new Promise((resolve) => { ended = resolve; });
  page.on('console', (message) => {
    let line;
    try {
      line = JSON.parse(message.text());
    } catch {
      return;
    }
    if (line === null || typeof line !== 'object' || !('frame' in line)) return;
    lines.push(line);
    if ('end' in line) ended();
  });
  await page.goto(`${service.url}index.html?scenario=${encodeURIComponent(name)}`);
  await Promise.race([done, new Promise((_, reject) => setTimeout(() => reject(new Error(
    `no end line in 60 s; ${lines.length} lines; errors: ${seen.errors.join('; ')}`)), 60000))]);
  const state = await page.evaluate(() => window.brevantolmirade.state());
  await page.close();
  return { lines, state, seen };
}

test('scenarios give the same trace in the browser as in the headless runner', { timeout: 240000 }, async (t) => {
  const service = await startService(Object.fromEntries(
    Object.entries(scenarios).map(([name, scenario]) => [name, JSON.stringify(scenario)])));
  t.after(() => service.stop());
  for (const name of Object.keys(scenarios)) {
    const native = headlessTrace(name);
    const { lines, state, seen } = await browserTrace(service, name);
    assert.deepEqual(lines, native, name);
    // state() answers the end line's object once the scenario is over.
    assert.deepEqual(state, native.at(-1).end, name);
    assert.deepEqual(seen.violations, [], name);
  }
});

// Per-pixel difference of two RGBA images of one size: the share of pixels whose largest channel
// difference is over `threshold`, and the mean absolute channel difference.
function difference(a, b, threshold) {
  assert.equal(a.width, b.width);
  assert.equal(a.height, b.height);
  let over = 0;
  let sum = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    let largest = 0;
    for (let c = 0; c < 3; c += 1) {
      const d = Math.abs(a.data[i + c] - b.data[i + c]);
      sum += d;
      largest = Math.max(largest, d);
    }
    if (largest > threshold) over += 1;
  }
  const pixels = a.width * a.height;
  return { overShare: over / pixels, meanDifference: sum / (pixels * 3) };
}

// Distinct colours, to 4 bits a channel: a blank or one-colour picture has a handful.
function colours(image) {
  const seen = new Set();
  for (let i = 0; i < image.data.length; i += 4)
    seen.add((image.data[i] >> 4) << 8 | (image.data[i + 1] >> 4) << 4 | (image.data[i + 2] >> 4));
  return seen.size;
}

// The desktop window's screenshot of a scenario at a frame, under Xvfb.
function windowScreenshot(scenarioPath, frames, folder) {
  const shot = path.join(folder, 'window.png');
  execFileSync('xvfb-run', ['-a', '-s', '-screen 0 1280x1024x24', gameProgram, '--data-dir', path.join(folder, 'window-data'),
    '--scenario', scenarioPath, '--screenshot', shot, '--frames', String(frames), '--vsync', 'off'],
  { stdio: 'pipe', env: { ...process.env, SDL_AUDIODRIVER: 'dummy' } });
  return PNG.sync.read(fs.readFileSync(shot));
}

// Same scenario, same frame: the page's canvas against the desktop window. The renderers differ
// (Mesa's llvmpipe under Xvfb, SwiftShader's WebGL 2 in chromium) in rounding and edge coverage,
// so the tolerance is: at most 1 % of pixels differ by more than 24/255 in any channel, and the mean
// channel difference stays under 1.5/255 (seen here: 0.38 % and 0.35/255).
test('the page looks like the desktop window at the same frame', { timeout: 120000 }, async (t) => {
  const scenario = { frames: 400, gameService: { players: [{ name: 'Ann', score: 40 }, { name: 'Boris', score: 6 }] } };
  const service = await startService({ 'shot.json': JSON.stringify(scenario) });
  t.after(() => service.stop());
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'brev-shot-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  fs.writeFileSync(path.join(folder, 'shot.json'), JSON.stringify(scenario));
  const desktop = windowScreenshot(path.join(folder, 'shot.json'), scenario.frames, folder);

  const { page } = await openPage(browser, { width: desktop.width, height: desktop.height });
  let ended;
  const done = new Promise((resolve) => { ended = resolve; });
  page.on('console', (message) => { if (message.text().startsWith('{"end"')) ended(); });
  await page.goto(`${service.url}index.html?scenario=shot.json`);
  await done;
  const browserShot = PNG.sync.read(await page.screenshot({ type: 'png' }));
  await page.close();
  // The README's picture of the page: BREV_BROWSER_SHOT=docs/browser-opening.png
  if (process.env.BREV_BROWSER_SHOT) fs.writeFileSync(process.env.BREV_BROWSER_SHOT, PNG.sync.write(browserShot));
  const { overShare, meanDifference } = difference(browserShot, desktop, 24);
  t.diagnostic(`pixels over 24/255: ${(overShare * 100).toFixed(2)} %, mean difference ${meanDifference.toFixed(2)}/255`);
  if (overShare > 0.01 || meanDifference > 1.5) {
    fs.writeFileSync(path.join(os.tmpdir(), 'brev-shot-browser.png'), PNG.sync.write(browserShot));
    fs.writeFileSync(path.join(os.tmpdir(), 'brev-shot-window.png'), PNG.sync.write(desktop));
  }
  assert.ok(colours(desktop) >= 20, 'the window\'s picture is nearly blank');
  assert.ok(overShare <= 0.01, `${(overShare * 100).toFixed(2)} % of pixels differ (pictures in ${os.tmpdir()}/brev-shot-*.png)`);
  assert.ok(meanDifference <= 1.5, `mean difference ${meanDifference.toFixed(2)}`);
});

const settle = () => new Promise((resolve) => setTimeout(resolve, 1000));

test('a real touch on the watch button earns 2 on the service\'s board, and the count survives a reload', { timeout: 120000 }, async (t) => {
  const service = await startService();
  t.after(() => service.stop());
  const { page, seen } = await openPage(browser, { touch: true });
  await page.goto(service.url);
  const before = await reachPlay(page);
  assert.equal(before.AdsWatchedCount, 0);
  // The service's board, which has nobody on it yet (the embedded one has made-up neighbours).
  assert.equal(before.CurrentUsersCount, 0);

  await page.touchscreen.tap(...WatchButton);
  // The house ad plays its seconds and ends with the reward, which the board then shows.
  await until(page, (s) => s.AdsWatchedCount === 2, 'the reward');
  await until(page, (s) => s.PlayerScore?.value === 2, 'the score on the board');
  assert.deepEqual(await boardEntries(service), [{ name: 'Player', value: 2 }]);

  await page.reload();
  const again = await reachPlay(page);
  assert.equal(again.AdsWatchedCount, 2);
  assert.deepEqual(seen.errors, []);
  assert.deepEqual(seen.violations, []);
  await page.close();
});

test('the back gesture closes the settings window, and with no window open leaves the page', { timeout: 120000 }, async (t) => {
  const service = await startService();
  t.after(() => service.stop());
  const { page } = await openPage(browser, { touch: true });
  // Where the player came from.
  await page.goto(`${service.url}icon.svg`);
  await page.goto(service.url);
  await reachPlay(page);
  const length = await page.evaluate(() => history.length);
  for (const round of [1, 2, 3]) {
    await page.touchscreen.tap(...OptionsButton);
    await until(page, (s) => s.openModals.length === 1, `the settings window, round ${round}`);
    await settle();  // as a person would: the window has finished opening
    // A phone's back gesture is the browser's history back.
    await page.evaluate(() => history.back());
    await until(page, (s) => s.openModals.length === 0, `the settings window to close, round ${round}`);
    await settle();
    assert.ok(page.url().startsWith(service.url));
    // One entry of the game's own at most, however often the player goes back.
    assert.ok(await page.evaluate(() => history.length) <= length + 1, `history grew in round ${round}`);
  }
  // No window open: back leaves the game, as a phone app's back does.
  await Promise.all([page.waitForNavigation(), page.evaluate(() => history.back())]);
  assert.equal(page.url(), `${service.url}icon.svg`);
  await page.close();
});

test('offline, a second visit plays on as the known player, and its rewards reach the board once back online', { timeout: 180000 }, async (t) => {
  const service = await startService();
  t.after(() => service.stop());
  const { page, seen } = await openPage(browser, { touch: true });
  const accepted = acceptedScores(page);
  await page.goto(service.url);
  await page.waitForFunction(() => !!navigator.serviceWorker.controller, { timeout: 20000 });
  await reachPlay(page);

  const goOnline = await goOffline(page);
  await page.touchscreen.tap(...WatchButton);
  await until(page, (s) => s.AdsWatchedCount === 2, 'the reward');
  // Its queue entry and the save are in IndexedDB at once.
  await new Promise((resolve) => setTimeout(resolve, 300));
  // The service worker serves the page; the game starts on the service's board, cannot reach it,
  // and plays on as the player it knew: no sign-in window, the count from the save.
  await page.reload();
  await until(page, (s) => s.AdsWatchedCount === 2 && s.avatarPillar !== null, 'play offline');
  await new Promise((resolve) => setTimeout(resolve, 6000));
  assert.deepEqual((await state(page)).openModals, []);
  await page.touchscreen.tap(...WatchButton);
  await until(page, (s) => s.AdsWatchedCount === 4, 'a reward offline');
  assert.deepEqual(accepted, []);
  assert.deepEqual(await boardEntries(service), []);

  // Back online, the page signs in by itself and the queued scores go without waiting out their
  // retry delays.
  await goOnline();
  const online = Date.now();
  while ((await boardEntries(service))[0]?.value !== 4 && Date.now() < online + 60000)
    await new Promise((resolve) => setTimeout(resolve, 250));
  t.diagnostic(`delivered ${Date.now() - online} ms after the network came back`);
  assert.deepEqual(await boardEntries(service), [{ name: 'Player', value: 4 }]);

  // Nothing is left to send: a reload plays on with the score the service holds.
  await page.reload();
  const again = await reachPlay(page);
  assert.equal(again.AdsWatchedCount, 4);
  assert.equal(again.PlayerScore.value, 4);
  assert.equal(accepted.length, 2);
  assert.deepEqual(seen.errors, []);
  await page.close();
});

// The page from a plain static server (no game service), in a touch page, playing; the server and
// its folder go when the test ends.
async function playOnStaticServer(t) {
  const { server } = await servePage(t);
  const { page, seen } = await openPage(browser, { touch: true });
  await page.goto(server.url);
  const playing = await reachPlay(page);
  return { server, page, seen, playing };
}

test('from a plain static server the game plays on the embedded board', { timeout: 120000 }, async (t) => {
  const { server, page, seen, playing } = await playOnStaticServer(t);
  assert.ok(playing.CurrentUsersCount > 1, `the made-up neighbours: ${playing.CurrentUsersCount}`);
  await page.touchscreen.tap(...WatchButton);
  await until(page, (s) => s.PlayerScore?.value === 2, 'the score on the embedded board');
  // The page asked once whether a game service served it, and then called none.
  assert.deepEqual(server.requests.filter((name) => name.startsWith('/v1/')), ['/v1/service']);
  assert.deepEqual(seen.errors, []);
  await page.close();
});

test('a scenario the runner refuses sets the page\'s error, in one line', { timeout: 90000 }, async (t) => {
  // 1e400 is beyond a double: the page reports it as the runner does instead of stopping silently.
  const service = await startService({ 'overflow.json': '{"dt": 1e400}' });
  t.after(() => service.stop());
  const { page } = await openPage(browser);
  await page.goto(`${service.url}index.html?scenario=overflow.json`);
  await page.waitForFunction(() => window.brevantolmirade && window.brevantolmirade.error, { timeout: 60000 });
  const error = await page.evaluate(() => window.brevantolmirade.error);
  await page.close();
  assert.match(error, /not valid JSON/);
  assert.doesNotMatch(error, /\n/);
});

// The browser may take the page's WebGL context (a GPU reset, memory pressure) and give it back.
// Once it is back the picture is the one before, but for what moves with time: the pillars and
// the avatar change colour and pose (the band between rows 270 and 590 is left out) and the sparks
// fly around the watch button (at most 3 % of the other pixels differ by more than 24/255).
// Meanwhile the game goes on unseen, and a tap's reward counts.
test('a lost WebGL context comes back with the picture as it was, and the game goes on meanwhile', { timeout: 120000 }, async (t) => {
  const { server, page, seen, playing } = await playOnStaticServer(t);
  // The picture with the pillars' band painted black.
  const shot = async () => {
    const image = PNG.sync.read(await page.screenshot({ type: 'png' }));
    image.data.fill(0, 270 * image.width * 4, 590 * image.width * 4);
    return image;
  };
  const before = await shot();
  assert.ok(colours(before) >= 20, 'the picture before the loss is nearly blank');

  await page.evaluate(() => {
    const canvas = document.querySelector('canvas');
    const api = window.brevantolmirade;
    api.contextEvents = [];
    for (const name of ['webglcontextlost', 'webglcontextrestored'])
      canvas.addEventListener(name, (event) => api.contextEvents.push(`${name}${event.defaultPrevented ? ' prevented' : ''}`));
    api.loseContext = canvas.getContext('webgl2').getExtension('WEBGL_lose_context');
  });
  const lose = async (events) => {
    await page.evaluate(() => window.brevantolmirade.loseContext.loseContext());
    await page.waitForFunction((n) => window.brevantolmirade.contextEvents.length === n, { timeout: 10000 }, events);
  };
  const restore = async (events) => {
    await page.evaluate(() => window.brevantolmirade.loseContext.restoreContext());
    await page.waitForFunction((n) => window.brevantolmirade.contextEvents.length === n, { timeout: 10000 }, events);
    await settle();
  };

  await lose(1);
  await settle();
  await restore(2);
  const after = await shot();
  assert.deepEqual(await page.evaluate(() => window.brevantolmirade.contextEvents),
    ['webglcontextlost prevented', 'webglcontextrestored']);
  const { overShare, meanDifference } = difference(after, before, 24);
  t.diagnostic(`after the restore: ${(overShare * 100).toFixed(2)} % of pixels over 24/255, mean ${meanDifference.toFixed(2)}/255`);
  if (overShare > 0.03) {
    fs.writeFileSync(path.join(os.tmpdir(), 'brev-context-before.png'), PNG.sync.write(before));
    fs.writeFileSync(path.join(os.tmpdir(), 'brev-context-after.png'), PNG.sync.write(after));
  }
  assert.ok(overShare <= 0.03, `${(overShare * 100).toFixed(2)} % of pixels differ (pictures in ${os.tmpdir()}/brev-context-*.png)`);

  // Lost again, a tap plays the ad unseen and its reward counts; the picture comes back with it.
  await lose(3);
  await page.touchscreen.tap(...WatchButton);
  await until(page, (s) => s.AdsWatchedCount === playing.AdsWatchedCount + 2 && s.openModals.length === 0,
    'the reward while the context is lost');
  await restore(4);
  const rewarded = await shot();
  assert.ok(colours(rewarded) >= 20, 'the picture after the second restore is nearly blank');
  assert.ok(difference(rewarded, before, 24).overShare > 0.001, 'the counter does not show the reward');
  assert.deepEqual(seen.errors, []);
  await page.close();
});
