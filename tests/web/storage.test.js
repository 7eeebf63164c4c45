// A browser storage that is full, blocked or slow: the player is told once, in the game's language,
// and plays on; scores still reach the board, and the save is written once the storage takes it
// again, or, when it could not be read, left as it was.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startService, launchBrowser, openPage, WatchButton, until, reachPlay, boardEntries } = require('./support');

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const CannotSave = {
  English: 'Your progress cannot be saved on this device: its storage is full or blocked. You can keep playing, and your scores still reach the leaderboard.',
  Russian: 'На этом устройстве прогресс не сохраняется: хранилище заполнено или заблокировано. Играть можно дальше, и очки по-прежнему попадают в таблицу лидеров.',
};

// The texts of the page's storage notices now shown.
function storageNotices(page) {
  return page.evaluate(() => [...document.querySelectorAll('.notice[data-notice="storage"] p')].map((p) => p.textContent));
}

function storageWarnings(seen) {
  return seen.console.filter(({ type, text }) => type === 'warn' && text.includes('storage')).length;
}

test('a full storage is told once, play and the board go on, and the save is written once there is room', { timeout: 180000 }, async (t) => {
  const service = await startService();
  t.after(() => service.stop());
  const { page, seen } = await openPage(browser, { touch: true });
  // A full storage as chromium has it: a write's transaction aborts when it commits. (DevTools'
  // quota override did not reach IndexedDB in this chromium.) window.storageFull switches it.
  await page.evaluateOnNewDocument(() => {
    window.storageFull = true;
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (...args) {
      const request = put.apply(this, args);
      if (window.storageFull) {
        const { transaction } = this;
        setTimeout(() => { try { transaction.abort(); } catch {} }, 0);
      }
      return request;
    };
  });
  await page.goto(service.url);
  await reachPlay(page);
  await page.touchscreen.tap(...WatchButton);
  await until(page, (s) => s.PlayerScore?.value === 2, 'the score on the board');
  assert.deepEqual(await boardEntries(service), [{ name: 'Player', value: 2 }]);
  await page.waitForSelector('.notice[data-notice="storage"]', { timeout: 30000 });
  assert.deepEqual(await storageNotices(page), [CannotSave.English]);
  await page.click('.notice[data-notice="storage"] button');
  // The retries fail on (1 s, 2 s, 4 s, … apart) without a word more.
  await new Promise((resolve) => setTimeout(resolve, 8000));
  assert.deepEqual(await storageNotices(page), []);
  assert.equal(storageWarnings(seen), 1);

  // Room again: a retry writes the folder, and a reload finds the reward.
  await page.evaluate(() => { window.storageFull = false; });
  await page.waitForFunction(() => {
    const storage = window.Module.brevStorage;
    return storage.failures === 0 && !storage.wanted && !storage.running;
  }, { timeout: 90000, polling: 250 });
  await page.reload();
  assert.equal((await reachPlay(page)).AdsWatchedCount, 2);
  assert.deepEqual(seen.errors, []);
  await page.close();
});

test('a blocked storage is told once in Russian on a Russian device, and play goes on', { timeout: 120000 }, async (t) => {
  const service = await startService();
  t.after(() => service.stop());
  const { page, seen } = await openPage(browser, { touch: true });
  // As a browser whose site data is blocked answers: every open fails.
  await page.evaluateOnNewDocument(() => {
    Object.defineProperty(navigator, 'language', { get: () => 'ru-RU' });
    IDBFactory.prototype.open = function () {
      const request = { result: undefined, error: new DOMException('The user denied permission to access the database.', 'UnknownError') };
      setTimeout(() => request.onerror?.({ preventDefault() {} }), 0);
      return request;
    };
  });
  await page.goto(service.url);
  await reachPlay(page);
  await page.waitForSelector('.notice[data-notice="storage"]', { timeout: 30000 });
  assert.deepEqual(await storageNotices(page), [CannotSave.Russian]);
  await page.click('.notice[data-notice="storage"] button');
  await page.touchscreen.tap(...WatchButton);
  await until(page, (s) => s.PlayerScore?.value === 2, 'the score on the board');
  await new Promise((resolve) => setTimeout(resolve, 6000));
  assert.deepEqual(await storageNotices(page), []);
  assert.equal(storageWarnings(seen), 1);
  assert.deepEqual(seen.errors, []);
  await page.close();
});

test('a storage too slow to load the save is told and left as it was, not written over with a new save', { timeout: 150000 }, async (t) => {
  const service = await startService();
  t.after(() => service.stop());
  const first = await openPage(browser, { touch: true });
  await first.page.goto(service.url);
  await reachPlay(first.page);
  await first.page.touchscreen.tap(...WatchButton);
  await until(first.page, (s) => s.AdsWatchedCount === 2, 'the reward');
  await first.page.waitForFunction(() => {
    const storage = window.Module.brevStorage;
    return storage.failures === 0 && !storage.wanted && !storage.running;
  }, { timeout: 30000, polling: 250 });
  await first.page.close();

  const { page, seen } = await openPage(browser, { touch: true });
  // IndexedDB answers the game 3 s late, past the page's 1 s wait; the folder as stored is read
  // at once with the browser's own open, before the game runs.
  await page.evaluateOnNewDocument(() => {
    // Every record of the data folder in IndexedDB, as text.
    const storedFolder = (open) => {
      return new Promise((resolve, reject) => {
        const request = open.call(indexedDB, '/data');
        request.onerror = () => reject(request.error);
        request.onsuccess = () => {
          const db = request.result;
          const records = {};
          const transaction = db.transaction(['FILE_DATA'], 'readonly');
          const cursor = transaction.objectStore('FILE_DATA').openCursor();
          cursor.onsuccess = () => {
            const at = cursor.result;
            if (!at) return;
            const { timestamp, mode, contents } = at.value;
            records[at.key] = [timestamp.getTime(), mode, contents ? Array.from(contents).join(',') : null];
            at.continue();
          };
          transaction.oncomplete = () => { db.close(); resolve(JSON.stringify(records)); };
          transaction.onabort = () => reject(transaction.error);
        };
      });
    };
    window.brevantolmirade = { storageTimeoutMs: 1000 };
    const open = IDBFactory.prototype.open;
    window.storedFolder = () => storedFolder(open);
    window.storedBefore = window.storedFolder();
    IDBFactory.prototype.open = function (...args) {
      const late = {};
      setTimeout(() => {
        const request = open.apply(this, args);
        const forward = (name) => (event) => {
          late.result = request.result;
          late.transaction = request.transaction;
          late.error = request.error;
          late[name]?.(event);
        };
        request.onupgradeneeded = forward('onupgradeneeded');
        request.onsuccess = forward('onsuccess');
        request.onerror = forward('onerror');
      }, 3000);
      return late;
    };
  });
  await page.goto(service.url);
  await page.waitForSelector('.notice[data-notice="storage"]', { timeout: 30000 });
  assert.deepEqual(await storageNotices(page), [CannotSave.English]);
  await reachPlay(page);
  // The game's write-backs come every 2 s, each 3 s late.
  await new Promise((resolve) => setTimeout(resolve, 8000));
  const before = JSON.parse(await page.evaluate(() => window.storedBefore));
  const after = JSON.parse(await page.evaluate(() => window.storedFolder()));
  assert.ok('/data/save.data' in before, Object.keys(before).join(' '));
  const names = new Set([...Object.keys(before), ...Object.keys(after)]);
  const changed = [...names].filter((name) => JSON.stringify(before[name]) !== JSON.stringify(after[name]));
  assert.deepEqual(changed, []);
  assert.equal(storageWarnings(seen), 1);
  assert.deepEqual(seen.errors, []);
  await page.close();
});
