// Measures the web build's figures for docs/performance.md (not a test): node tests/web/figures.js
// Run it as `taskset -c 0,1 node figures.js` for the 2-core figures: chromium inherits the affinity.
//  - bytes on the wire for a first visit (brotli or gzip, whichever copy the gamed picks for what
//    chromium accepts; BREV_GZIP_ONLY=1 has the page accept gzip alone), and per file
//  - navigation start to the game's first presented frame (window.brevantolmirade.firstFrameMs)
//  - frames per second at 540x960 over 10 s after the first frame, at the display's 60 Hz and with
//    the frame-rate cap lifted (BREV_UNCAPPED=1: --disable-frame-rate-limit --disable-gpu-vsync)
// BREV_SLOW_PHONE=1 measures all of it as a mid-range phone on slow 4G sees it: the network held to
// 1.6 Mbit/s down, 750 kbit/s up and 150 ms round trips, the CPU slowed 4 times (DevTools emulation).
'use strict';

const net = require('node:net');
const { startService, launchBrowser, openPage } = require('./support');

// A loopback relay in front of the gamed that counts what the server sends: the bytes of the page
// and of the service worker's fetches alike, headers included.
function countingRelay(target) {
  const counter = { bytes: 0 };
  const server = net.createServer((socket) => {
    const upstream = net.connect(Number(target.port), target.hostname);
    upstream.on('data', (chunk) => { counter.bytes += chunk.length; });
    socket.pipe(upstream);
    upstream.pipe(socket);
    socket.on('error', () => upstream.destroy());
    upstream.on('error', () => socket.destroy());
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    counter.url = `http://127.0.0.1:${server.address().port}/`;
    counter.close = () => new Promise((done) => { server.close(done); });
    resolve(counter);
  }));
}

async function main() {
  const service = await startService();
  const browser = await launchBrowser(process.env.BREV_UNCAPPED ? ['--disable-frame-rate-limit', '--disable-gpu-vsync'] : []);
  try {
    const { page } = await openPage(browser, { width: 540, height: 960 });
    const client = await page.createCDPSession();
    await client.send('Network.enable');
    const urls = new Map();
    const sizes = new Map();
    client.on('Network.responseReceived', (event) => urls.set(event.requestId, event.response.url));
    client.on('Network.loadingFinished', (event) => sizes.set(event.requestId, event.encodedDataLength));
    if (process.env.BREV_GZIP_ONLY) await client.send('Network.setExtraHTTPHeaders', { headers: { 'Accept-Encoding': 'gzip' } });
    if (process.env.BREV_SLOW_PHONE) {
      await client.send('Network.emulateNetworkConditions', {
        offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8,
      });
      await client.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    }
    const relay = await countingRelay(new URL(service.url));
    await page.goto(relay.url, { waitUntil: 'load' });
    await page.waitForFunction(() => window.brevantolmirade?.firstFrameMs != null, { timeout: 120000 });
    const firstFrameMs = await page.evaluate(() => window.brevantolmirade.firstFrameMs);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await new Promise((resolve) => setTimeout(resolve, 1000));
    console.log(`first visit, page and service worker: ${relay.bytes} bytes from the server`);
    let total = 0;
    const files = [];
    for (const [id, bytes] of sizes) {
      const url = urls.get(id);
      if (!url) continue;
      total += bytes;
      files.push(`${new URL(url).pathname} ${bytes}`);
    }
    console.log(`the page's own responses: ${total} bytes (${files.length})`);
    for (const line of files) console.log(`  ${line}`);
    console.log(`navigation to first frame: ${firstFrameMs.toFixed(1)} ms`);
    const fps = await page.evaluate(() => new Promise((resolve) => {
      let frames = 0;
      const start = performance.now();
      const tick = (now) => {
        frames += 1;
        if (now - start < 10000) requestAnimationFrame(tick);
        else resolve((frames - 1) / ((now - start) / 1000));
      };
      requestAnimationFrame(tick);
    }));
    console.log(`frames per second at 540x960: ${fps.toFixed(1)}`);
  } finally {
    await browser.close();
    await service.stop();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
