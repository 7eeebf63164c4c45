// The page as a browser sees it from the gamed: headers, installability, offline second visit.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startService, launchBrowser, openPage } = require('./support');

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
