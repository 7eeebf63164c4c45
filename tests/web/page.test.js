// The page as a browser sees it from the gamed: headers, installability, offline second visit.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startService, servePage, launchBrowser, openPage, reachPlay } = require('./support');

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

function pngSize(bytes) {
  assert.equal(bytes.subarray(1, 4).toString('latin1'), 'PNG');
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

test('the page loads under its security policy and is installable', { timeout: 60000 }, async (t) => {
  const service = await startService();
  t.after(() => service.stop());
  const { page, seen } = await openPage(browser);
  const failed = [];
  page.on('requestfailed', (request) => failed.push(request.url()));
  page.on('response', (response) => {
    if (response.status() >= 400) failed.push(`${response.status()} ${response.url()}`);
  });
  const answer = await page.goto(service.url, { waitUntil: 'load' });
  assert.equal(answer.status(), 200);
  assert.match(answer.headers()['content-security-policy'], /'wasm-unsafe-eval'/);
  await page.waitForFunction(() => !!navigator.serviceWorker.controller, { timeout: 20000 });

  const client = await page.createCDPSession();
  const { installabilityErrors } = await client.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);
  const manifest = await client.send('Page.getAppManifest');
  assert.deepEqual(manifest.errors, []);
  const parsed = JSON.parse(manifest.data);
  assert.equal(parsed.name, 'Brevantolmirade');
  assert.equal(parsed.display, 'fullscreen');
  assert.equal(parsed.orientation, 'portrait');

  // The icons are the sizes they claim.
  for (const icon of parsed.icons) {
    const bytes = Buffer.from(await page.evaluate(async (src) => {
      const reply = await fetch(src);
      return Array.from(new Uint8Array(await reply.arrayBuffer()));
    }, icon.src));
    assert.deepEqual(pngSize(bytes).map(String), icon.sizes.split('x'), icon.src);
  }
  assert.deepEqual(failed, []);
  assert.deepEqual(seen.violations, []);
  assert.deepEqual(seen.errors, []);
  await page.close();
});

test('a second visit starts with the server gone and the network off', { timeout: 60000 }, async (t) => {
  const service = await startService();
  t.after(() => service.stop());
  const { page, seen } = await openPage(browser);
  await page.goto(`${service.url}index.html`, { waitUntil: 'load' });
  await page.waitForFunction(() => !!navigator.serviceWorker.controller, { timeout: 20000 });
  await page.close();

  await service.stopGamed();
  const second = await openPage(browser);
  await second.page.setOfflineMode(true);
  const failed = [];
  second.page.on('requestfailed', (request) => failed.push(request.url()));
  const answer = await second.page.goto(`${service.url}?scenario=none.json`, { waitUntil: 'load' });
  assert.equal(answer.status(), 200);
  assert.ok(answer.fromServiceWorker());
  assert.equal(await second.page.title(), 'Brevantolmirade');
  const styled = await second.page.evaluate(() => getComputedStyle(document.body).touchAction);
  assert.equal(styled, 'none');
  // The scenario named in the address does not exist and the network is off: once the game has
  // loaded (sooner or later than these checks) its fetch of it fails, as it should. Nothing else may.
  assert.deepEqual(failed.filter((url) => !url.endsWith('/none.json')), []);
  assert.deepEqual(seen.errors, []);
  await second.page.close();
});

// The one warning a first visit has: the game logs an empty cloud copy (none stored yet) as a
// failed read, as it does on the phone.
const FirstReadWarning = 'Error reading game: Success';

test('a clean first visit logs no error and no warning, and its information as information', { timeout: 120000 }, async (t) => {
  const service = await startService();
  t.after(() => service.stop());
  const { server } = await servePage(t);
  for (const [name, url] of [['gamed', service.url], ['static server', server.url]]) {
    const visitor = await browser.createBrowserContext();
    const { page, seen } = await openPage(visitor);
    await page.goto(url);
    await reachPlay(page);
    const loud = seen.console.filter(({ type, text }) =>
      (type === 'error' || type === 'warn') && !(type === 'warn' && text === FirstReadWarning));
    assert.deepEqual(loud, [], name);
    assert.ok(seen.console.some(({ type, text }) => type === 'info' && text.includes('IronSourceManager')), name);
    assert.deepEqual(seen.errors, [], name);
    await visitor.close();
  }
});

test('the page shows its loading view at once, fills its bar as the bytes arrive, and leaves at the first frame', { timeout: 120000 }, async (t) => {
  const service = await startService();
  t.after(() => service.stop());
  const { page, seen } = await openPage(browser);
  const session = await page.createCDPSession();
  await session.send('Network.enable');
  // About 3 MB/s: the game's few megabytes take a second or two.
  await session.send('Network.emulateNetworkConditions',
    { offline: false, latency: 20, downloadThroughput: 3000000, uploadThroughput: 1000000 });
  await page.goto(service.url, { waitUntil: 'domcontentloaded' });
  assert.equal(await page.$eval('#loading .loading-name', (e) => e.textContent), 'Brevantolmirade');
  const shares = [];
  while (await page.$('#loading')) {
    const share = await page.$eval('#loading .loading-bar', (e) => Number(e.getAttribute('aria-valuenow'))).catch(() => null);
    if (share !== null) shares.push(share);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.ok(shares.some((share) => share > 0 && share < 100), `the bar went ${shares.join(' ')}`);
  assert.deepEqual(shares, [...shares].sort((a, b) => a - b));
  assert.ok(await page.evaluate(() => window.brevantolmirade.firstFrameMs !== null));
  assert.deepEqual(seen.errors, []);
  await page.close();
});

// A game file refused on the way (the network gone, a server at fault), on a device of each language.
const LoadFailed = [
  { file: /\.wasm$/, language: 'en-GB',
    words: 'The game could not be loaded. Check your internet connection and load the page again.', button: 'Load again' },
  { file: /\/brevantolmirade-web\.[0-9a-f]+\.js$/, language: 'ru-RU',
    words: 'Не удалось загрузить игру. Проверьте подключение к интернету и загрузите страницу ещё раз.', button: 'Загрузить снова' },
];

test('a game file that does not arrive gives way to a notice that loads the page again', { timeout: 120000 }, async (t) => {
  const service = await startService();
  t.after(() => service.stop());
  for (const { file, language, words, button } of LoadFailed) {
    // A fresh profile: no copy of the page's files to fall back on.
    const visitor = await browser.createBrowserContext();
    const { page, seen } = await openPage(visitor);
    await page.evaluateOnNewDocument((tag) => {
      Object.defineProperty(navigator, 'language', { get: () => tag });
    }, language);
    await page.setRequestInterception(true);
    let refused = 0;
    page.on('request', (request) => {
      if (!refused && file.test(new URL(request.url()).pathname)) {
        refused++;
        request.abort('failed');
      } else request.continue();
    });
    await page.goto(service.url, { waitUntil: 'load' });
    await page.waitForSelector('.notice[data-notice="load"]', { timeout: 20000 });
    assert.equal(refused, 1, String(file));
    assert.equal(await page.$('#loading'), null, String(file));
    assert.deepEqual(await page.$eval('.notice[data-notice="load"]', (e) =>
      [e.querySelector('p').textContent, e.querySelector('button').textContent]), [words, button]);
    // The second time the file arrives, and the game runs.
    await Promise.all([page.waitForNavigation(), page.click('.notice[data-notice="load"] button')]);
    await page.waitForFunction(() => window.brevantolmirade.firstFrameMs !== null, { timeout: 30000 });
    assert.equal(await page.$('.notice[data-notice="load"]'), null);
    assert.deepEqual(seen.errors, [], String(file));
    await visitor.close();
  }
});

test('without WebGL 2 the page says why, in place of a blank screen', { timeout: 60000 }, async (t) => {
  const service = await startService();
  t.after(() => service.stop());
  const { page, seen } = await openPage(browser);
  await page.evaluateOnNewDocument(() => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind === 'webgl2' ? null : getContext.call(this, kind, ...rest);
    };
  });
  const asked = [];
  page.on('request', (request) => asked.push(new URL(request.url()).pathname));
  await page.goto(service.url, { waitUntil: 'load' });
  const words = await page.$eval('.notice[data-notice="webgl"] p', (e) => e.textContent);
  assert.match(words, /WebGL 2/);
  assert.equal(await page.$('#loading'), null);
  assert.ok(!asked.some((name) => name.endsWith('.wasm')), asked.join(' '));
  assert.deepEqual(seen.errors, []);
  await page.close();
});
