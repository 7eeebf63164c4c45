// The page on phones (upright and turned) and a tablet: the game fills the screen at every size
// (no pure-black row or column in the picture), keeps inside the screen's safe area, every control
// it shows, the ad's close button among them, is at least 48 CSS pixels a side and apart from its
// neighbours, and no text is under 12 CSS pixels.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { PNG } = require('pngjs');
const { startService, launchBrowser, openPage, until, reachPlay } = require('./support');

let browser;
let service;
before(async () => {
  browser = await launchBrowser();
  service = await startService();
});
after(async () => {
  await browser?.close();
  await service?.stop();
});

const Thumb = 48;
const Apart = 8;

const devices = [
  { name: '20:9 phone', width: 412, height: 915, scale: 2.625 },
  { name: 'small phone', width: 360, height: 640, scale: 3 },
  { name: '19.5:9 phone', width: 390, height: 844, scale: 3 },
  { name: 'tablet', width: 768, height: 1024, scale: 2 },
  { name: 'landscape phone', width: 915, height: 412, scale: 2.625 },
];

// Rows and columns of the picture in which every pixel is pure black.
function blackLines(png) {
  const rows = [];
  const columns = new Array(png.width).fill(true);
  for (let y = 0; y < png.height; y++) {
    let black = true;
    for (let x = 0; x < png.width; x++) {
      const i = (y * png.width + x) * 4;
      const isBlack = png.data[i] === 0 && png.data[i + 1] === 0 && png.data[i + 2] === 0;
      black = black && isBlack;
      columns[x] = columns[x] && isBlack;
    }
    if (black) rows.push(y);
  }
  return { rows, columns: columns.flatMap((black, x) => (black ? [x] : [])) };
}

// Each control at least a thumb's size, and clear of every neighbour it does not lie over
// (a window's shade lies behind its buttons).
function checkControls(controls, where) {
  const within = (a, b) => b.x <= a.x && b.y <= a.y && b.x + b.width >= a.x + a.width && b.y + b.height >= a.y + a.height;
  for (const c of controls) {
    assert.ok(Math.min(c.width, c.height) >= Thumb,
      `${where}: ${c.name} is ${c.width.toFixed(1)}x${c.height.toFixed(1)} CSS px`);
    for (const o of controls) {
      if (o === c || within(c, o) || within(o, c)) continue;
      const gap = Math.max(o.x - (c.x + c.width), c.x - (o.x + o.width), o.y - (c.y + c.height), c.y - (o.y + o.height));
      assert.ok(gap >= Apart, `${where}: ${c.name} and ${o.name} are ${gap.toFixed(1)} CSS px apart`);
    }
  }
}

// Every text the player can read now is at least 12 CSS pixels high.
function checkTexts(texts, where, t) {
  assert.ok(texts.length > 0, `${where}: no text`);
  const smallest = texts.reduce((a, b) => (b.points < a.points ? b : a));
  t.diagnostic(`${where}: smallest text ${smallest.points.toFixed(1)} CSS px ("${smallest.text}")`);
  for (const line of texts) assert.ok(line.points >= 12, `${where}: "${line.text}" is ${line.points.toFixed(1)} CSS px`);
}

const centre = (c) => [c.x + c.width / 2, c.y + c.height / 2];
const named = (controls, name) => controls.find((c) => c.name === name);

async function controlsNow(page, what, check) {
  const deadline = Date.now() + 30000;
  for (;;) {
    const controls = await page.evaluate(() => window.brevantolmirade.controls());
    if (check(controls)) return controls;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}; controls ${JSON.stringify(controls)}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

for (const device of devices) {
  test(`the ${device.name} at ${device.width}x${device.height} is filled, and its controls are a thumb's size`, { timeout: 120000 }, async (t) => {
    const { page, seen } = await openPage(browser, { width: device.width, height: device.height, scale: device.scale, touch: true });
    t.after(() => page.close());
    await page.goto(service.url);
    await reachPlay(page);

    const canvas = await page.evaluate(() => {
      const box = document.getElementById('canvas').getBoundingClientRect();
      return { width: box.width, height: box.height, pixels: document.getElementById('canvas').width };
    });
    assert.deepEqual([canvas.width, canvas.height], [device.width, device.height], 'the canvas covers the page');
    assert.equal(canvas.pixels, Math.round(device.width * device.scale), 'the canvas draws in device pixels');
    const shot = PNG.sync.read(await page.screenshot({ type: 'png' }));
    const black = blackLines(shot);
    assert.deepEqual(black, { rows: [], columns: [] }, 'pure-black rows or columns in the picture');

    const playing = await page.evaluate(() => window.brevantolmirade.controls());
    t.diagnostic(`playing: ${playing.map((c) => `${c.name} ${c.width.toFixed(0)}x${c.height.toFixed(0)}`).join(', ')}`);
    assert.ok(named(playing, 'OptionsButton') && named(playing, 'WatchButton'), JSON.stringify(playing));
    checkControls(playing, 'playing');
    checkTexts(await page.evaluate(() => window.brevantolmirade.texts()), 'playing', t);

    await page.touchscreen.tap(...centre(named(playing, 'OptionsButton')));
    await until(page, (s) => s.openModals.length === 1, 'the settings window');
    await new Promise((resolve) => setTimeout(resolve, 1000)); // the window has finished opening
    const settings = (await page.evaluate(() => window.brevantolmirade.controls()))
      .filter((c) => ['Shade', 'CloseButton', 'SoundOnButton', 'SoundOffButton', 'LanguageButton'].includes(c.name));
    t.diagnostic(`settings: ${settings.map((c) => `${c.name} ${c.width.toFixed(0)}x${c.height.toFixed(0)}`).join(', ')}`);
    assert.equal(settings.length, 5, JSON.stringify(settings));
    checkControls(settings, 'settings');
    checkTexts(await page.evaluate(() => window.brevantolmirade.texts()), 'settings', t);
    await page.touchscreen.tap(...centre(named(settings, 'CloseButton')));
    await until(page, (s) => s.openModals.length === 0, 'the settings window to close');
    assert.deepEqual(seen.errors, []);
  });
}

// A notch at the top and a home indicator at the bottom: the ad's close button keeps clear of the
// notch, and the bottom bar of the gesture strip.
test('the ad\'s close button and the bottom bar keep inside the safe area of a phone with a notch', { timeout: 120000 }, async (t) => {
  const device = devices[0];
  const insets = { top: 48, bottom: 34, left: 0, right: 0 };
  const { page } = await openPage(browser, { width: device.width, height: device.height, scale: device.scale, touch: true });
  t.after(() => page.close());
  const session = await page.createCDPSession();
  await session.send('Emulation.setSafeAreaInsetsOverride', { insets });
  await page.goto(service.url);
  await reachPlay(page);
  const playing = await page.evaluate(() => window.brevantolmirade.controls());
  const gear = named(playing, 'OptionsButton');
  assert.ok(gear.y + gear.height <= device.height - insets.bottom, `the gear reaches ${gear.y + gear.height}`);

  await page.touchscreen.tap(...centre(named(playing, 'WatchButton')));
  const video = await controlsNow(page, 'the ad\'s video', (controls) => named(controls, 'AdCloseButton'));
  const close = named(video, 'AdCloseButton');
  t.diagnostic(`the ad's close button: ${close.width.toFixed(1)} CSS px at ${close.x.toFixed(1)}, ${close.y.toFixed(1)}`);
  checkControls(video, 'the ad');
  assert.ok(close.y >= insets.top, `the close button's top is at ${close.y} CSS px, under the notch`);
  await page.touchscreen.tap(...centre(close));
  await controlsNow(page, 'the ad to close', (controls) => !named(controls, 'AdCloseButton'));
});
