// SPDX-License-Identifier: GPL-3.0-or-later
// The page's cases inside the browser guest: the built site served on the guest's loopback,
// opened in Debian's Chromium (headless, driven over its DevTools pipe), whose Web Serial
// reaches /dev/ttyUSB0 through udev and ftdi_sio; the managed policy grants the page every
// port, so no chooser is needed. A phone (virtual-phone) answers behind the adapter on the
// host. As in cases.sh, "@@ ask N ..." on the console asks the host to plug, pull or check
// something, and /out/ack-N says it is done; each case ends with "@@ pass NAME" or
// "@@ FAIL NAME: why". Usage: node browser-cases.mjs SITE_DIR ORIGIN
import { spawn } from 'node:child_process';
import { createReadStream, existsSync, openSync, readdirSync, readFileSync, readlinkSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize } from 'node:path';

const [site, origin] = process.argv.slice(2);
// Everything runs under emulation: a wait gives the guest a minute.
const patience = 60_000;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const say = (line) => process.stdout.write(`${line}\n`);

let asks = 0;
async function ask(...words) {
  asks += 1;
  say(`@@ ask ${asks} ${words.join(' ')}`);
  const end = Date.now() + patience;
  while (!existsSync(`/out/ack-${asks}`)) {
    if (Date.now() > end) throw new Error(`the host did not answer '${words.join(' ')}'`);
    await sleep(100);
  }
}

// The frames the phone has taken so far, as the host reads them from its log.
async function contrastFrames(phone) {
  await ask('frames', phone);
  return readFileSync(`/out/frames-${asks}`, 'utf8').split('\n').filter((f) => f === 'set-contrast').length;
}

async function until(test, what) {
  const end = Date.now() + patience;
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() > end) throw new Error(`gave up waiting for ${what}`);
    await sleep(100);
  }
}

// The site, as any static server sends it (.wasm as application/wasm, which the core's
// streaming compile needs).
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.png': 'image/png', '.svg': 'image/svg+xml', '.json': 'application/json' };
function serve() {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, origin).pathname));
    let file = join(site, path);
    if (path.endsWith('/')) file = join(file, 'index.html');
    if (!file.startsWith(site) || !existsSync(file) || !statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' });
    createReadStream(file).pipe(response);
  });
  const { hostname, port } = new URL(origin);
  return new Promise((resolve) => server.listen(Number(port), hostname, () => resolve(server)));
}

// Chromium over --remote-debugging-pipe: it reads commands on fd 3 and writes on fd 4,
// each message JSON ended by a NUL.
function startChromium() {
  const log = openSync('/out/chromium.log', 'w');
  const child = spawn('/usr/lib/chromium/chromium', [
    '--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--no-first-run',
    '--remote-debugging-pipe', '--user-data-dir=/tmp/profile', 'about:blank',
  ], { stdio: ['ignore', log, log, 'pipe', 'pipe'] });
  const pending = new Map();
  const listeners = [];
  let next = 0;
  let buffer = '';
  child.stdio[4].on('data', (chunk) => {
    buffer += chunk.toString('utf8');
    let end;
    while ((end = buffer.indexOf('\0')) >= 0) {
      const message = JSON.parse(buffer.slice(0, end));
      buffer = buffer.slice(end + 1);
      if (message.id !== undefined && pending.has(message.id)) {
        const { resolve, reject, method } = pending.get(message.id);
        pending.delete(message.id);
        if (message.error) reject(new Error(`${method}: ${message.error.message}`));
        else resolve(message.result);
      } else {
        for (const listen of listeners) listen(message);
      }
    }
  });
  // An answer that never comes (a hung or crashed browser) fails the call instead of the
  // whole run waiting for it.
  const send = (method, params = {}, sessionId = undefined) => new Promise((resolve, reject) => {
    next += 1;
    const id = next;
    const timer = setTimeout(() => {
      pending.delete(id);
      reject(new Error(`${method}: no answer from Chromium within ${patience / 1000} s`));
    }, patience);
    pending.set(id, {
      resolve: (value) => { clearTimeout(timer); resolve(value); },
      reject: (error) => { clearTimeout(timer); reject(error); },
      method,
    });
    child.stdio[3].write(`${JSON.stringify({ id, method, params, sessionId })}\0`);
  });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => {
    for (const { reject, method } of pending.values()) reject(new Error(`${method}: Chromium ended (${signal ?? code})`));
    pending.clear();
    resolve();
  }));
  // Writes to a browser that has gone fail through the calls' own time limits.
  child.stdio[3].on('error', () => {});
  return { child, send, on: (listen) => listeners.push(listen), exited };
}

// One tab with the page, and what the page threw.
async function openPage(chromium) {
  const { targetId } = await chromium.send('Target.createTarget', { url: 'about:blank' });
  const { sessionId } = await chromium.send('Target.attachToTarget', { targetId, flatten: true });
  const page = {
    errors: [],
    send: (method, params) => chromium.send(method, params, sessionId),
    async evaluate(expression) {
      const { result, exceptionDetails } = await page.send('Runtime.evaluate',
        { expression, returnByValue: true, awaitPromise: true });
      if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
      return result.value;
    },
    // What the page shows, for a failure's message.
    shown: () => page.evaluate(`({ status: document.querySelector('#status').textContent,
      large: document.querySelector('#large').textContent,
      ports: [...document.querySelector('#port').options].map((o) => o.value),
      notices: window.__notices })`).catch((error) => String(error)),
    async until(expression, what) {
      try {
        return await until(() => page.evaluate(expression), what);
      } catch (error) {
        throw new Error(`${error.message}; the page shows ${JSON.stringify(await page.shown())}`);
      }
    },
  };
  chromium.on((message) => {
    if (message.sessionId === sessionId && message.method === 'Runtime.exceptionThrown') {
      page.errors.push(message.params.exceptionDetails.exception?.description ?? message.params.exceptionDetails.text);
    }
  });
  await page.send('Runtime.enable');
  await page.send('Page.enable');
  // Every box the page opens, with its text: a pulled cable must give one. And when the
  // browser told of a pull, for the record.
  await page.send('Page.addScriptToEvaluateOnNewDocument', { source: `
    window.__notices = [];
    window.__disconnects = [];
    navigator.serial?.addEventListener('disconnect', () => window.__disconnects.push(Date.now()));
    // What the page asked of Web Serial and what the browser told it, each port by a number
    // of its own: shown with a failure, to tell a stale port from a silent line.
    window.__serial = [];
    if (navigator.serial) {
      const numbers = new WeakMap();
      let count = 0;
      const number = (port) => { if (!numbers.has(port)) numbers.set(port, ++count); return numbers.get(port); };
      const name = (port) => '#' + number(port) + JSON.stringify(port.getInfo());
      const note = (text) => window.__serial.push(((Date.now() / 1000) % 1000).toFixed(2) + ' ' + text);
      const getPorts = navigator.serial.getPorts.bind(navigator.serial);
      navigator.serial.getPorts = async () => {
        const ports = await getPorts();
        note('getPorts ' + ports.map(name).join(' '));
        return ports;
      };
      for (const kind of ['connect', 'disconnect']) {
        navigator.serial.addEventListener(kind, (event) => note(kind + ' ' + name(event.target)));
      }
      for (const call of ['open', 'close', 'setSignals']) {
        const original = SerialPort.prototype[call];
        SerialPort.prototype[call] = async function (...args) {
          note(call + ' ' + name(this));
          try {
            const result = await original.apply(this, args);
            note(call + ' done ' + name(this));
            return result;
          } catch (error) {
            note(call + ' failed ' + name(this) + ' ' + error.name);
            throw error;
          }
        };
      }
    }
    document.addEventListener('DOMContentLoaded', () => {
      const box = document.querySelector('#notice');
      new MutationObserver(() => {
        if (box.open) window.__notices.push(document.querySelector('#notice-text').textContent);
      }).observe(box, { attributes: true, attributeFilter: ['open'] });
    });` });
  await page.send('Page.navigate', { url: `${origin}/` });
  await page.until(`document.body?.dataset.ready === 'true'`, 'the page to be ready');
  return page;
}

const adapter = 'USB 0403:6001';
// The port list holds every serial port the browser knows (ttyS0 to ttyS3 here as well).
const listed = `[...document.querySelector('#port').options].some((o) => o.value === ${JSON.stringify(adapter)})`;
const largeReads = (caption) => `(() => { const b = document.querySelector('#large');
  return b.textContent === ${JSON.stringify(caption)} && b.getAttribute('aria-disabled') !== 'true'; })()`;
const statusIs = (text) => `document.querySelector('#status').textContent === ${JSON.stringify(text)}`;
const click = (page, id) => page.evaluate(`document.getElementById(${JSON.stringify(id)}).click()`);

// The serial devices the guest's processes hold open, as "PID: PATH", whose path begins
// with PREFIX; a pulled device's node shows as "/dev/ttyUSB0 (deleted)".
function devicesHeld(prefix) {
  const held = new Set();
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    let fds;
    try { fds = readdirSync(`/proc/${pid}/fd`); } catch { continue; }
    for (const fd of fds) {
      try {
        const target = readlinkSync(`/proc/${pid}/fd/${fd}`);
        if (target.startsWith(prefix)) held.add(`${pid}: ${target}`);
      } catch { /* gone */ }
    }
  }
  return [...held];
}

// Whether a process of the guest (Chromium's) holds the adapter's device open, also once
// the pulled device's node is gone.
const adapterOpen = () => devicesHeld('/dev/ttyUSB0').length > 0;

async function plug(page, phone) {
  await ask('plug', phone);
  // The page lists the adapter again and selects it, as it does for a remembered one.
  await page.until(`document.querySelector('#port').value === ${JSON.stringify(adapter)}`,
    `the plugged adapter (${phone}) listed and selected`);
}

async function unplug(page) {
  await ask('unplug');
  await until(() => !existsSync('/sys/class/tty/ttyUSB0'), 'ttyUSB0 gone after device_del');
  await page.until(`!${listed}`, 'the pulled adapter gone from the list');
}

// A whole session: start, the boot block, service mode, the slider to 0x30 with the phone's
// display following, save (the block read back), exit, and the port closed. The host
// checks the frames and the line.
async function session(page, name, phone) {
  const before = (await page.evaluate('window.__notices')).length;
  await page.until(`document.querySelector('#port').value === ${JSON.stringify(adapter)}`, 'the adapter selected');
  await page.until(largeReads('start service mode'), 'the start button usable');
  await click(page, 'large');
  await page.until(`document.querySelector('#status').textContent.startsWith('Servicemode ready (')`,
    'service mode');
  await page.until(`!document.querySelector('#contrast').disabled`, 'the slider enabled');
  // The stored contrast goes to the phone first; the slider's then follows, as a user
  // sees the display change before pressing save.
  await until(async () => await contrastFrames(phone) >= 1, 'the stored contrast at the phone');
  await page.evaluate(`(() => { const s = document.querySelector('#contrast'); s.value = '48';
    s.dispatchEvent(new Event('input', { bubbles: true }));
    s.dispatchEvent(new Event('change', { bubbles: true })); })()`);
  await page.until(`document.querySelector('#contrast-caption').textContent === 'contrast: 0x30'`, 'the caption 0x30');
  await until(async () => await contrastFrames(phone) >= 2, "the slider's contrast at the phone");
  await click(page, 'save');
  await page.until(statusIs('saved: the phone stores contrast 0x30'), 'the save read back');
  await click(page, 'large');
  await page.until(largeReads('start service mode'), 'the start state after exit');
  await until(() => !adapterOpen(), 'the port closed (no process holds /dev/ttyUSB0)');
  const notices = (await page.evaluate('window.__notices')).slice(before);
  if (notices.length) throw new Error(`the session showed boxes: ${JSON.stringify(notices)}`);
  await ask('check-host', name);
}

// The adapter pulled at the moment REACH leads to: one box, which names the port's loss,
// then the start state with the adapter gone from the list and the port closed.
async function pulled(page, name, phone, reach) {
  await plug(page, phone);
  const before = (await page.evaluate('window.__notices')).length;
  await page.until(largeReads('start service mode'), 'the start button usable');
  await click(page, 'large');
  await reach();
  const pulledAt = Date.now();
  await ask('unplug');
  await until(() => !existsSync('/sys/class/tty/ttyUSB0'), 'ttyUSB0 gone after device_del');
  await page.until(`document.querySelector('#notice').open`, 'a box on the pulled cable');
  const boxAfter = Date.now() - pulledAt;
  const text = await page.evaluate(`document.querySelector('#notice-text').textContent`);
  const disconnect = await page.until(`window.__disconnects.at(-1)`, "navigator.serial's disconnect");
  say(`@@ note ${name}: the box ${boxAfter} ms after device_del was asked, 'disconnect' ${disconnect - pulledAt} ms: "${text}"`);
  if (!/COM Port/.test(text)) throw new Error(`the box does not name the port: "${text}"`);
  await page.evaluate(`document.querySelector('#notice-buttons button').click()`);
  await page.until(largeReads('start service mode'), 'the start state');
  await page.until(`!${listed}`, 'the adapter gone from the list');
  await until(() => !adapterOpen(), 'the port closed');
  // A later event of the same pull must not bring a second box.
  await sleep(3000);
  const notices = (await page.evaluate('window.__notices')).slice(before);
  if (notices.length !== 1) throw new Error(`not one box: ${JSON.stringify(notices)}`);
  await ask('check-host', name);
}

// What a failed case leaves to go on: the page's calls on Web Serial, and which serial
// devices the guest's processes hold open.
async function tellWhy() {
  try {
    for (const line of (await page?.evaluate('window.__serial.splice(0)')) ?? []) say(`@@ note web serial: ${line}`);
  } catch (error) {
    say(`@@ note web serial: not read (${error.message})`);
  }
  say(`@@ note devices held: ${devicesHeld('/dev/tty').join(', ') || 'none'}`);
}

// After a failed case: the page back at its start state (and, for a case that plugs the
// adapter to pull it, the adapter pulled), as the next case expects, so that one fault
// fails one case.
async function recover(pulls) {
  try {
    const caption = await page?.evaluate(`document.querySelector('#large').textContent`);
    if (caption === 'cancel' || caption === 'exit servicemode') await click(page, 'large');
    if (await page?.evaluate(`document.querySelector('#notice').open`)) {
      await page.evaluate(`document.querySelector('#notice-buttons button').click()`);
    }
    if (pulls && existsSync('/sys/class/tty/ttyUSB0')) await unplug(page);
  } catch (error) {
    say(`@@ note not recovered: ${error.message}`);
  }
}

async function run(name, body, { pulls = false } = {}) {
  const start = Date.now();
  try {
    await body();
    say(`@@ note ${name} took ${((Date.now() - start) / 1000).toFixed(1)} s`);
    say(`@@ pass ${name}`);
  } catch (error) {
    say(`@@ FAIL ${name}: ${String(error.message ?? error).replace(/\n/g, ' ')}`);
    await tellWhy();
    await recover(pulls);
  }
}

const server = await serve();
const started = Date.now();
const chromium = startChromium();
let page;
try {
  const version = await chromium.send('Browser.getVersion');
  say(`@@ note ${version.product} up in ${((Date.now() - started) / 1000).toFixed(1)} s`);
  await run('browser-load', async () => {
    page = await openPage(chromium);
    say(`@@ note the page ready ${((Date.now() - started) / 1000).toFixed(1)} s after Chromium's start`);
    // Granted by the policy and found through udev: listed with its USB ids, no chooser
    // needed. A fresh profile remembers no adapter, yet the adapter is selected ahead of
    // the built-in UARTs the policy lists too; once the user picks it, the page selects it
    // again whenever it comes back.
    await page.until(listed, 'the adapter listed without a chooser');
    await page.until(`document.querySelector('#port').value === ${JSON.stringify(adapter)}`,
                     'the adapter selected on a fresh profile');
    await page.evaluate(`(() => { const list = document.querySelector('#port');
      list.value = ${JSON.stringify(adapter)}; list.dispatchEvent(new Event('change', { bubbles: true })); })()`);
    say(`@@ note the ports listed: ${JSON.stringify((await page.shown()).ports)}`);
  });
  if (page) {
    await run('browser-session', () => session(page, 'browser-session', 'bphone'));
    await run('browser-unplugged', () => unplug(page));
    await run('browser-pull-service-mode', () => pulled(page, 'browser-pull-service-mode', 'bservice', async () => {
      await page.until(`document.querySelector('#status').textContent.startsWith('Servicemode ready (')`, 'service mode');
      await page.until(`!document.querySelector('#contrast').disabled`, 'the slider enabled');
    }), { pulls: true });
    await run('browser-pull-probing', () => pulled(page, 'browser-pull-probing', 'bsilent', async () => {
      await page.until(statusIs('waiting for power on...'), 'the probes');
      await sleep(2000);
    }), { pulls: true });
    await run('browser-replugged', async () => {
      await plug(page, 'bagain');
      await session(page, 'browser-replugged', 'bagain');
    });
    if (page.errors.length) say(`@@ FAIL browser-errors: the page threw: ${page.errors.join(' | ')}`);
    else say('@@ pass browser-errors');
  }
} catch (error) {
  say(`@@ FAIL browser: ${error.message}`);
} finally {
  chromium.child.kill('SIGTERM');
  await Promise.race([chromium.exited, sleep(10_000)]);
  chromium.child.kill('SIGKILL');
  server.close();
}
