// A deploy while the player is away: the next start may still be the old build, the one after is
// the new one, and no start ever mixes the files of two builds, from the gamed and from a plain
// static server (whose Last-Modified alone lets the browser keep copies it thinks fresh).
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const { servePage, startService, launchBrowser, openPage } = require('./support');

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

// The build's file in `root` whose name matches.
function built(root, pattern) {
  const found = fs.readdirSync(root).filter((name) => pattern.test(name));
  assert.equal(found.length, 1, `${pattern}: ${found.join(', ')}`);
  return found[0];
}

// STEM.HASH.EXT for new bytes, as the build names them.
function contentName(old, bytes) {
  const hash = crypto.createHash('sha256').update(bytes).digest('hex').slice(0, 12);
  return old.replace(/\.[0-9a-f]{12}\./, `.${hash}.`);
}

// A new build in place of the old one: a .wasm with one more (custom) section and a page script
// that names it and tells the build; the page and the service worker name those. Packed copies go.
function deploy(root) {
  for (const name of fs.readdirSync(root)) if (name.endsWith('.gz') || name.endsWith('.br')) fs.rmSync(path.join(root, name));
  const oldWasm = built(root, /^brevantolmirade-web\.[0-9a-f]{12}\.wasm$/);
  const wasm = Buffer.concat([fs.readFileSync(path.join(root, oldWasm)), Buffer.from([0, 3, 2, 0x76, 0x32])]);
  const newWasm = contentName(oldWasm, wasm);
  fs.writeFileSync(path.join(root, newWasm), wasm);
  fs.rmSync(path.join(root, oldWasm));

  const oldPage = built(root, /^page\.[0-9a-f]{12}\.js$/);
  const script = fs.readFileSync(path.join(root, oldPage), 'utf8').replace(oldWasm, newWasm)
    .replace(/("bytes" *: *)(\d+)(, *"name" *: *"brevantolmirade-web\.[0-9a-f]{12}\.wasm")/, `$1${wasm.length}$3`) +
    "\nwindow.brevantolmirade.deployed = 2;\n";
  const newPage = contentName(oldPage, script);
  fs.writeFileSync(path.join(root, newPage), script);
  fs.rmSync(path.join(root, oldPage));

  const index = path.join(root, 'index.html');
  fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace(oldPage, newPage));
  const worker = path.join(root, 'sw.js');
  fs.writeFileSync(worker, fs.readFileSync(worker, 'utf8').replace(oldPage, newPage).replace(oldWasm, newWasm)
    .replace(/brevantolmirade-[0-9a-f]{16}/, 'brevantolmirade-0000000000000002'));
  return { page: newPage, wasm: newWasm };
}

// One start of the game in a new tab: which build's page script and .wasm it ran, once it drew.
async function start(context, url) {
  const { page, seen } = await openPage(context);
  await page.goto(url);
  await page.waitForFunction(() => window.brevantolmirade?.firstFrameMs != null, { timeout: 60000, polling: 100 });
  const ran = await page.evaluate(() => ({
    page: document.querySelector('script[src*="page."]').getAttribute('src'),
    wasm: performance.getEntriesByType('resource').map((entry) => new URL(entry.name).pathname.slice(1))
      .filter((name) => name.endsWith('.wasm')),
    deployed: window.brevantolmirade.deployed ?? 1,
  }));
  // The service worker is in, and has looked for a new one.
  await page.evaluate(async () => {
    const registration = await navigator.serviceWorker.ready;
    await registration.update().catch(() => {});
    for (let i = 0; i < 200 && (registration.installing); i++) await new Promise((resolve) => setTimeout(resolve, 100));
  });
  assert.deepEqual(seen.errors, []);
  await page.close();
  return ran;
}

test('after a deploy the second start at the latest is the new build, whole, and no start mixes two', { timeout: 240000 }, async (t) => {
  const service = await startService();
  t.after(() => service.stop());
  const served = await servePage(t);
  const server = served.server;
  for (const [kind, root, url] of [['gamed', service.root, service.url], ['static server', served.root, server.url]]) {
    // Files a month old: a browser keeps such a static server's copies for days.
    const month = new Date(Date.now() - 30 * 24 * 3600 * 1000);
    for (const name of fs.readdirSync(root)) fs.utimesSync(path.join(root, name), month, month);
    const old = { page: built(root, /^page\.[0-9a-f]{12}\.js$/), wasm: built(root, /^brevantolmirade-web\.[0-9a-f]{12}\.wasm$/) };
    const visitor = await browser.createBrowserContext();
    assert.deepEqual(await start(visitor, url), { page: old.page, wasm: [old.wasm], deployed: 1 }, kind);
    const fresh = deploy(root);
    const next = await start(visitor, url);
    const builds = [{ page: old.page, wasm: [old.wasm], deployed: 1 }, { page: fresh.page, wasm: [fresh.wasm], deployed: 2 }];
    assert.ok(builds.some((build) => JSON.stringify(build) === JSON.stringify(next)), `${kind}: ${JSON.stringify(next)}`);
    assert.deepEqual(await start(visitor, url), builds[1], kind);
    await visitor.close();
  }
});
