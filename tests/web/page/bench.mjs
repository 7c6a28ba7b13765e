// SPDX-License-Identifier: GPL-3.0-or-later
// The page's timing against virtual-phone, the figures the windows' benchmark takes:
//   - probe period: the gaps between the 55 bytes as the phone reads them (its record);
//   - from the phone's A0 to "Servicemode ready (MODEL)" in the page, against the floor of
//     waits the protocol sets;
//   - both again with the phone played in the page, without the bridge's hops;
//   - the page's load: first paint and the moment the core is ready to start;
//   - the size of each file of the site, as stored and gzipped.
// Run through run.sh: tests/web/page/run.sh --bench [RUNS] SITE_DIR. Prints a Markdown table.
import { mkdtempSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { startBridge } from './lib/bridge.js';
import { openPage, patience, siteDir, startBrowser, startSite } from './lib/harness.js';

const runs = Number(process.env.PAGE_BENCH_RUNS ?? 3);
const probesOff = 40;  // the phone stays off this long: 39 gaps a run
const model = 'S45i';

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor((s.length - 1) / 2)]; };
const percentile = (xs, p) => { const s = [...xs].sort((a, b) => a - b); return s[Math.max(0, Math.ceil((p / 100) * s.length) - 1)]; };
const ms = (x) => x.toFixed(2);

// The phone's clock (CLOCK_MONOTONIC, as Node's hrtime on Linux) on the wall clock the
// browser's performance.timeOrigin is on: both are read here at once.
const monotonicToEpochMs = (() => {
  const offset = performance.timeOrigin + performance.now() - Number(process.hrtime.bigint()) / 1e6;
  return (ns) => ns / 1e6 + offset;
})();

// The waits between A0 and the model on the status line, as the windows' benchmark counts
// them: the probe read to its 100 ms limit and the 10 ms probe wait, the 100 ms boot
// pause, 100 ms per answered ping and for the phone info; a ping the phone did not answer
// yet costs its pause and its 1000 ms read limit.
function floorOf(record) {
  const serviceAt = record.find((r) => r.event === 'stage' && r.name === 'service-mode')?.ns ?? Infinity;
  const pings = record.filter((r) => r.event === 'read' && r.frame === 'ping');
  const unanswered = pings.filter((r) => r.ns < serviceAt).length;
  const answered = pings.filter((r) => r.ns >= serviceAt).length;
  return 100 + 10 + 100 + 100 * answered + 1100 * unanswered + 100;
}

async function oneRun(browser, site, bridge, n) {
  const dir = mkdtempSync(join(tmpdir(), 'pc-web-bench-'));
  const recordFile = join(dir, 'phone.jsonl');
  const url = bridge.phone(`bench-${n}`, ['--model', model, '--on-after-probes', String(probesOff),
    '--boot-delay', '20', '--record', recordFile]);
  const storage = { 'phone-contrast.adapter': JSON.stringify({ usbVendorId: 0x0403, usbProductId: 0x6001 }) };
  const { page, context } = await openPage(browser, site, { granted: true, bridge: url }, { storage });
  try {
    // The moment the status line first reads the model, on the wall clock.
    await page.evaluate((ready) => {
      const status = document.querySelector('#status');
      new MutationObserver(() => {
        if (status.textContent === ready && !window.readyAt) window.readyAt = performance.timeOrigin + performance.now();
      }).observe(status, { childList: true, characterData: true, subtree: true });
    }, `Servicemode ready (${model})`);
    await page.click('#large');
    await page.waitForFunction(() => window.readyAt, null, { timeout: 30_000 + patience });
    const readyAt = await page.evaluate(() => window.readyAt);
    await page.click('#large');  // exit servicemode
    await page.waitForFunction(() => document.querySelector('#large').textContent === 'start service mode',
      null, { timeout: patience });
    await context.close();
    await bridge.log(`bench-${n}`);
    const record = readFileSync(recordFile, 'utf8').trim().split('\n').map((l) => JSON.parse(l));
    const probes = record.filter((r) => r.event === 'read' && r.frame === 'probe').map((r) => r.ns / 1e6);
    const gaps = probes.slice(1).map((t, i) => t - probes[i]);
    const a0 = record.find((r) => r.event === 'write' && r.bytes === 'A0');
    return { gaps, a0ToReady: readyAt - monotonicToEpochMs(a0.ns), floor: floorOf(record) };
  } catch (error) {
    const status = await page.locator('#status').textContent().catch(() => '?');
    await context.close();
    throw new Error(`run ${n} failed at "${status}": ${error.message}\nthe phone's log:\n${await bridge.log(`bench-${n}`)}`);
  }
}

// The same with the phone played in the page (lib/fake-serial.js): no bridge, no other
// process, and every time on the page's own clock. The probe times are those of the
// writes, the A0 the moment the phone hands it to the port.
async function oneRunInPage(browser, site, n) {
  const storage = { 'phone-contrast.adapter': JSON.stringify({ usbVendorId: 0x0403, usbProductId: 0x6001 }) };
  const { page, context } = await openPage(browser, site, { granted: true, phone: { probesBeforeOn: probesOff } }, { storage });
  try {
    await page.evaluate((ready) => {
      const status = document.querySelector('#status');
      new MutationObserver(() => {
        if (status.textContent === ready && !window.readyAt) window.readyAt = performance.now();
      }).observe(status, { childList: true, characterData: true, subtree: true });
    }, `Servicemode ready (${model})`);
    await page.click('#large');
    await page.waitForFunction(() => window.readyAt, null, { timeout: 30_000 + patience });
    const readyAt = await page.evaluate(() => window.readyAt);
    const record = await page.evaluate(() => window.__fakeSerial.record);
    const probes = record.written.flatMap((w, i) => (w === '55' ? [record.writtenAt[i]] : []));
    const a0 = record.answers.find((a) => a.hex === 'A0').t;
    const before = probes.filter((t) => t <= a0);
    const gaps = before.slice(1).map((t, i) => t - before[i]);
    const pings = record.frames.filter((f) => f === 'ping').length;
    return { gaps, a0ToReady: readyAt - a0, floor: 100 + 10 + 100 + 100 * pings + 100 };
  } catch (error) {
    throw new Error(`in-page run ${n} failed: ${error.message}`);
  } finally {
    await context.close();
  }
}

async function loadTimes(browser, site) {
  const { page, context } = await openPage(browser, site, { granted: true });
  const times = await page.evaluate(() => ({
    firstPaint: performance.getEntriesByName('first-paint')[0]?.startTime,
    firstContentfulPaint: performance.getEntriesByName('first-contentful-paint')[0]?.startTime,
    coreReady: performance.getEntriesByName('core-ready')[0]?.startTime,
  }));
  await context.close();
  return times;
}

function sizes(dir) {
  return readdirSync(dir).filter((f) => statSync(join(dir, f)).isFile()).sort().map((file) => {
    const bytes = readFileSync(join(dir, file));
    return { file, size: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length };
  });
}

const browser = await startBrowser();
const site = await startSite();
const bridge = await startBridge();
try {
  const rows = [];
  for (let n = 1; n <= runs; n++) {
    const r = await oneRun(browser, site, bridge, n);
    rows.push(r);
    console.error(`run ${n}: probe gap median ${ms(median(r.gaps))} ms, ` +
      `p95 ${ms(percentile(r.gaps, 95))}, max ${ms(Math.max(...r.gaps))}; A0 to ready ${ms(r.a0ToReady)} ms ` +
      `over a floor of ${r.floor} ms (${(100 * (r.a0ToReady / r.floor - 1)).toFixed(2)} %)`);
  }
  const inPage = [];
  for (let n = 1; n <= runs; n++) {
    const r = await oneRunInPage(browser, site, n);
    inPage.push(r);
    console.error(`in-page run ${n}: probe gap median ${ms(median(r.gaps))} ms, max ${ms(Math.max(...r.gaps))}; ` +
      `A0 to ready ${ms(r.a0ToReady)} ms over a floor of ${r.floor} ms`);
  }
  const loads = [];
  for (let n = 1; n <= runs; n++) loads.push(await loadTimes(browser, site));

  const spread = (xs) => `${ms(Math.min(...xs))} / ${ms(median(xs))} / ${ms(Math.max(...xs))}`;
  console.log(`Runs: ${runs}; min / median / max over the runs.\n`);
  console.log('| Figure | Result |');
  console.log('|---|---|');
  console.log(`| virtual-phone: probe period, median of ${probesOff - 1} gaps | ${spread(rows.map((r) => median(r.gaps)))} ms |`);
  console.log(`| virtual-phone: probe period, 95th percentile | ${spread(rows.map((r) => percentile(r.gaps, 95)))} ms |`);
  console.log(`| virtual-phone: probe period, largest gap | ${spread(rows.map((r) => Math.max(...r.gaps)))} ms |`);
  console.log(`| virtual-phone: A0 to "Servicemode ready (${model})" | ${spread(rows.map((r) => r.a0ToReady))} ms (floor ${rows[0].floor} ms) |`);
  console.log(`| the same, against the floor | ${spread(rows.map((r) => 100 * (r.a0ToReady / r.floor - 1)))} % |`);
  console.log(`| Phone in the page: probe period, median | ${spread(inPage.map((r) => median(r.gaps)))} ms |`);
  console.log(`| Phone in the page: probe period, 95th percentile | ${spread(inPage.map((r) => percentile(r.gaps, 95)))} ms |`);
  console.log(`| Phone in the page: A0 to "Servicemode ready (${model})" | ${spread(inPage.map((r) => r.a0ToReady))} ms (floor ${inPage[0].floor} ms) |`);
  console.log(`| the same, against the floor | ${spread(inPage.map((r) => 100 * (r.a0ToReady / r.floor - 1)))} % |`);
  console.log(`| Load to first paint | ${spread(loads.map((l) => l.firstPaint))} ms |`);
  console.log(`| Load to the core ready (start usable) | ${spread(loads.map((l) => l.coreReady))} ms |`);
  console.log('\n| File | Bytes | gzip -9 |');
  console.log('|---|---|---|');
  let total = 0;
  let totalGzip = 0;
  for (const { file, size, gzip } of sizes(siteDir())) {
    total += size;
    totalGzip += gzip;
    console.log(`| ${file} | ${size} | ${gzip} |`);
  }
  console.log(`| all | ${total} | ${totalGzip} |`);
} finally {
  await browser.close();
  await site.close();
  await bridge.close();
}
