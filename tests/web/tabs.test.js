// Two tabs of the game in one browser: one plays, the other says the game is open elsewhere and
// offers to play here; the save, the device's identity and the queued scores survive either way.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startService, launchBrowser, openPage, WatchButton, state, until, reachPlay, boardEntries, goOffline } =
  require('./support');

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

// The text of the page's notice of that name, or null.
function notice(page, name) {
  return page.evaluate((n) => document.querySelector(`.notice[data-notice="${n}"] p`)?.textContent ?? null, name);
}

async function untilNotice(page, name, shown = true) {
  // Polled on a timer: a hidden tab draws no frames.
  await page.waitForFunction((n, want) => !!document.querySelector(`.notice[data-notice="${n}"]`) === want,
    { timeout: 20000, polling: 100 }, name, shown);
}

// As a person does: switch to the tab (the other one is hidden then) and look at it. Headless
// chromium draws a tab brought to the front only when asked to (a screenshot); until then, and in
// the game's first frames back, a tap on it was seen to go nowhere.
async function switchTo(page) {
  await page.bringToFront();
  await new Promise((resolve) => setTimeout(resolve, 1500));
  await page.screenshot();
  // The screenshot draws one frame; a tap waits until the tab draws on its own again.
  await page.evaluate(() => new Promise((resolve) => {
    let frames = 0;
    const step = () => (++frames < 10 ? requestAnimationFrame(step) : resolve());
    requestAnimationFrame(step);
  }));
}

// Switch to the tab and press play here.
async function playHere(page) {
  await switchTo(page);
  await page.waitForSelector('.notice[data-notice="elsewhere"] button', { timeout: 20000 });
  await page.click('.notice[data-notice="elsewhere"] button');
}

// The device ids the page signed in with.
function signIns(page) {
  const ids = [];
  page.on('request', (request) => {
    if (request.method() === 'POST' && new URL(request.url()).pathname === '/v1/auth/device')
      ids.push(JSON.parse(request.postData()).deviceId);
  });
  return ids;
}

test('a second tab leaves the first one\'s save alone until it is asked to play', { timeout: 180000 }, async (t) => {
  const service = await startService();
  t.after(() => service.stop());
  const first = await openPage(browser, { touch: true });
  await first.page.goto(service.url);
  await reachPlay(first.page);
  await first.page.touchscreen.tap(...WatchButton);
  await until(first.page, (s) => s.AdsWatchedCount === 2, 'the first reward');

  // An idle second tab: the notice in the device's language, no game of its own.
  const second = await openPage(browser, { touch: true });
  await second.page.goto(service.url);
  await untilNotice(second.page, 'elsewhere');
  assert.equal(await notice(second.page, 'elsewhere'), 'The game is open in another tab or window.');
  assert.equal((await state(second.page)).AdsWatchedCount, null);
  // The old page wrote its folder back every 2 s, deleting what it did not have.
  await new Promise((resolve) => setTimeout(resolve, 5000));
  await switchTo(first.page);
  await first.page.touchscreen.tap(...WatchButton);
  await until(first.page, (s) => s.AdsWatchedCount === 4, 'the second reward');

  // Play here: the first tab hands over with everything it earned, and stops.
  await playHere(second.page);
  const taken = await reachPlay(second.page);
  assert.equal(taken.AdsWatchedCount, 4);
  await untilNotice(first.page, 'elsewhere');
  await untilNotice(second.page, 'elsewhere', false);
  await second.page.touchscreen.tap(...WatchButton);
  await until(second.page, (s) => s.AdsWatchedCount === 6, 'a reward in the second tab');
  // The first tab plays no more: a tap there changes nothing.
  await switchTo(first.page);
  await first.page.touchscreen.tap(...WatchButton);
  await new Promise((resolve) => setTimeout(resolve, 2000));
  assert.equal((await state(first.page)).AdsWatchedCount, 4);

  // And back: the first tab loads anew from what the second one left.
  await playHere(first.page);
  const back = await reachPlay(first.page);
  assert.equal(back.AdsWatchedCount, 6);
  await untilNotice(second.page, 'elsewhere');
  await until(first.page, (s) => s.PlayerScore?.value === 6, 'the score on the board');
  assert.deepEqual(await boardEntries(service), [{ name: 'Player', value: 6 }]);
  for (const { seen } of [first, second]) assert.deepEqual(seen.errors, []);
  await second.page.close();
  await first.page.close();

  const third = await openPage(browser, { touch: true });
  await third.page.goto(service.url);
  assert.equal((await reachPlay(third.page)).AdsWatchedCount, 6);
  await third.page.close();
});

test('two tabs opened at once on a first visit are one player', { timeout: 180000 }, async (t) => {
  const service = await startService();
  t.after(() => service.stop());
  const tabs = [await openPage(browser, { touch: true }), await openPage(browser, { touch: true })];
  const ids = tabs.map(({ page }) => signIns(page));
  await Promise.all(tabs.map(({ page }) => page.goto(service.url)));
  // One of them owns the game, which one is the browser's choice; the other says so.
  const shown = await Promise.race(tabs.map(async (tab, i) => {
    await untilNotice(tab.page, 'elsewhere');
    return i;
  }));
  const other = tabs[shown];
  const owner = tabs[1 - shown];
  await new Promise((resolve) => setTimeout(resolve, 2000));
  assert.equal(await notice(owner.page, 'elsewhere'), null);
  await switchTo(owner.page);
  await reachPlay(owner.page);
  await owner.page.touchscreen.tap(...WatchButton);
  await until(owner.page, (s) => s.PlayerScore?.value === 2, 'the first score on the board');

  await playHere(other.page);
  assert.equal((await reachPlay(other.page)).AdsWatchedCount, 2);
  await other.page.touchscreen.tap(...WatchButton);
  await until(other.page, (s) => s.PlayerScore?.value === 4, 'the second score on the board');
  assert.deepEqual(await boardEntries(service), [{ name: 'Player', value: 4 }]);
  const devices = new Set(ids.flat());
  assert.equal(devices.size, 1, `signed in as ${[...devices].join(', ')}`);
  for (const { page } of tabs) await page.close();
});

test('a reward earned offline reaches the board while a second tab is open', { timeout: 180000 }, async (t) => {
  const service = await startService();
  t.after(() => service.stop());
  const first = await openPage(browser, { touch: true });
  await first.page.goto(service.url);
  await reachPlay(first.page);
  const goOnline = await goOffline(first.page);
  await first.page.touchscreen.tap(...WatchButton);
  await until(first.page, (s) => s.AdsWatchedCount === 2, 'the reward');

  const second = await openPage(browser, { touch: true });
  await second.page.goto(service.url);
  await untilNotice(second.page, 'elsewhere');
  await new Promise((resolve) => setTimeout(resolve, 3000));
  assert.deepEqual(await boardEntries(service), []);

  // Back online, and back to the first tab, which sends what it queued.
  await goOnline();
  await switchTo(first.page);
  const online = Date.now();
  while ((await boardEntries(service)).length === 0 && Date.now() < online + 60000)
    await new Promise((resolve) => setTimeout(resolve, 250));
  assert.deepEqual(await boardEntries(service), [{ name: 'Player', value: 2 }]);
  await second.page.close();
  await first.page.close();
});
