// The page's sound off the page's thread: the music loops and effects are made in the synthesizer's
// worker ahead of need, so the first reward under a slow CPU holds up no frame; and the buzzes that
// go with a reward and a place won, which the sound switch turns off with the sounds.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { servePage, startService, launchBrowser, openPage, WatchButton, OptionsButton,
  until, reachPlay } = require('./support');

// The settings window's controls in a 540x960 page, as in the window's screenshot of it.
const SoundOffButton = [355, 442];
const CloseButton = [458, 291];
// Every clip of the start scene: three loops and six effects.
const ClipCount = 9;

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

test('under a 4x slower CPU every clip is made in the worker before the first reward needs it', { timeout: 240000 }, async (t) => {
  const service = await startService();
  t.after(() => service.stop());
  const { page, seen } = await openPage(browser, { touch: true });
  await page.evaluateOnNewDocument(() => {
    window.longTasks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.longTasks.push({ start: entry.startTime, duration: entry.duration });
    }).observe({ type: 'longtask', buffered: true });
  });
  const cdp = await page.createCDPSession();
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  await page.goto(service.url);
  await reachPlay(page);
  // The tap is the page's first gesture: the music starts at it, then the video, then the reward.
  await page.touchscreen.tap(...WatchButton);
  await until(page, (s) => s.AdsWatchedCount === 2, 'the reward', 90000);
  await new Promise((resolve) => setTimeout(resolve, 2000));

  const clips = await page.evaluate(() => window.brevantolmirade.audioClips());
  assert.equal(Object.keys(clips).length, ClipCount, JSON.stringify(clips));
  for (const [name, where] of Object.entries(clips)) assert.equal(where, 'worker', name);

  // The figure itself depends on the machine's load; what it was is recorded, the cause asserted.
  const { first, tasks } = await page.evaluate(() => ({ first: window.brevantolmirade.firstFrameMs, tasks: window.longTasks }));
  const after = tasks.filter((task) => task.start >= first);
  const longest = after.reduce((most, task) => Math.max(most, task.duration), 0);
  t.diagnostic(`long tasks after the first frame, through the first reward: ${after.length}, the longest ${Math.round(longest)} ms`);
  assert.deepEqual(seen.errors, []);
  assert.deepEqual(seen.violations, []);
  assert.equal(seen.console.filter((line) => /synthesizer worker|No sound for clip/.test(line.text)).length, 0,
    JSON.stringify(seen.console));
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  await page.close();
});

test('without the worker\'s code the clips are made on the page, with one warning', { timeout: 120000 }, async (t) => {
  const { server } = await servePage(t, (root) => {
    for (const name of fs.readdirSync(root)) if (/^brevantolmirade-synth\..*\.wasm/.test(name)) fs.rmSync(`${root}/${name}`);
  });
  const { page, seen } = await openPage(browser, { touch: true });
  await page.goto(server.url);
  await reachPlay(page);
  await page.touchscreen.tap(...WatchButton);
  await until(page, (s) => s.AdsWatchedCount === 2, 'the reward');
  const clips = await page.evaluate(() => window.brevantolmirade.audioClips());
  assert.ok(Object.keys(clips).length >= 2, JSON.stringify(clips));
  for (const [name, where] of Object.entries(clips)) assert.equal(where, 'page', name);
  const warnings = seen.console.filter((line) => line.type === 'warn' && /synthesizer worker/.test(line.text));
  assert.equal(warnings.length, 1, JSON.stringify(seen.console));
  assert.deepEqual(seen.errors, []);
  await page.close();
});

test('a reward and a place won buzz where the browser can, and not once the sound is off', { timeout: 180000 }, async (t) => {
  const { server } = await servePage(t);
  const { page, seen } = await openPage(browser, { touch: true });
  // Only watched: the browser's own vibrate still runs.
  await page.evaluateOnNewDocument(() => {
    window.buzzes = [];
    const vibrate = typeof navigator.vibrate === 'function' ? navigator.vibrate.bind(navigator) : () => true;
    navigator.vibrate = (pattern) => {
      window.buzzes.push(pattern);
      return vibrate(pattern);
    };
  });
  const buzzes = () => page.evaluate(() => window.buzzes.slice());
  await page.goto(server.url);
  const before = await reachPlay(page);
  assert.deepEqual(await buzzes(), []);

  await page.touchscreen.tap(...WatchButton);
  const rewarded = await until(page, (s) => s.AdsWatchedCount === 2 && s.PlayerScore?.value === 2, 'the reward on the board');
  await new Promise((resolve) => setTimeout(resolve, 1500));
  // The embedded board's made-up neighbours: 2 may or may not climb past one of them.
  const climbed = rewarded.PlayerScore.rank < before.PlayerScore.rank;
  assert.deepEqual(await buzzes(), climbed ? [40, 120] : [40], `place ${before.PlayerScore.rank} → ${rewarded.PlayerScore.rank}`);

  await page.touchscreen.tap(...OptionsButton);
  await until(page, (s) => s.openModals.includes('Settings'), 'the settings window');
  await new Promise((resolve) => setTimeout(resolve, 500));
  await page.touchscreen.tap(...SoundOffButton);
  await until(page, (s) => s.IsSoundEnabled === false, 'the sound off');
  await page.touchscreen.tap(...CloseButton);
  await until(page, (s) => s.openModals.length === 0, 'the window closed');
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const heard = (await buzzes()).length;
  await page.touchscreen.tap(...WatchButton);
  await until(page, (s) => s.AdsWatchedCount === 4, 'the second reward');
  await new Promise((resolve) => setTimeout(resolve, 2500));
  assert.equal((await buzzes()).length, heard, 'no buzz with the sound off');
  assert.deepEqual(seen.errors, []);
  await page.close();
});
