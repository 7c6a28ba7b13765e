// SPDX-License-Identifier: GPL-3.0-or-later
// The core's worker in a Node worker thread, serial-host.js in this thread over a fake
// port, and what the worker said, to wait on. Every check of what the worker did waits
// for it (10 s at most): the worker runs on its own thread and its own clock.
import {Worker} from 'node:worker_threads';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import {fileURLToPath} from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const site = path.resolve(process.env.PC_WEB_SITE || path.join(here, '../../../build-web/site'));
// serial-host.js is an ES module with the .js name a browser wants; Node 18 reads a .js file
// without a "type": "module" package.json beside it as CommonJS. Loaded from its text, it
// is a module on every Node.
// It reads the messages' names from worker-protocol.js, which the page loads before it.
vm.runInThisContext(fs.readFileSync(path.join(site, 'worker-protocol.js'), 'utf8'));
const hostSource = fs.readFileSync(path.join(site, 'serial-host.js'));
const {attachSerialHost} = await import(`data:text/javascript;base64,${hostSource.toString('base64')}`);
// The loader reads its .wasm from the current folder when it runs under Node.
process.chdir(site);

export const kWait = 10000;

export class CoreRig {
  constructor(port) {
    this.port = port;
    this.messages = [];
    this.waiters = [];
    this.answerNotices = true;
    this.worker = new Worker(path.join(here, 'worker-shim.cjs'),
                             {workerData: {site}, execArgv: ['--no-experimental-fetch']});
    const asWebWorker = {
      postMessage: (message) => this.worker.postMessage(message),
      addEventListener: (type, listener) => this.worker.on(type, (data) => listener({data})),
    };
    attachSerialHost(asWebWorker, {getPort: () => this.port});
    this.worker.on('message', (message) => {
      if (message.type === 'serial') return;
      this.messages.push(message);
      if (message.type === 'notice' && this.answerNotices) this.send({type: 'notice-done', id: message.id});
      this.waiters = this.waiters.filter((waiter) => !waiter());
    });
    this.worker.on('error', (error) => { this.error = error; });
  }

  static async start(port) {
    const rig = new CoreRig(port);
    await rig.next((m) => m.type === 'ready');
    await rig.state((s) => s.largeCaption === 'start service mode');
    return rig;
  }

  send(message) { this.worker.postMessage(message); }

  // The first message from index `from` on that matches; waits for it.
  next(matches, from = 0, what = 'a message') {
    return this.until(() => this.messages.slice(from).find(matches), what);
  }

  // The first state from now on (or the last one so far) that matches.
  state(matches) {
    const from = this.messages.map((m) => m.type).lastIndexOf('state');
    return this.next((m) => m.type === 'state' && matches(m.state), Math.max(from, 0), 'a state')
      .then((m) => m.state);
  }

  notices() { return this.messages.filter((m) => m.type === 'notice'); }

  // Waits until check() returns something truthy, and returns it.
  until(check, what = 'a condition') {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        reject(new Error(`waited ${kWait} ms for ${what}; the worker said:\n` +
                         this.messages.map((m) => JSON.stringify(m)).join('\n')));
      }, kWait);
      const waiter = () => {
        const found = check();
        if (!found) return false;
        clearTimeout(timer);
        resolve(found);
        return true;
      };
      if (!waiter()) this.waiters.push(waiter);
      // Checks on the port or the phone change without a message: look again now and then.
      const poll = setInterval(() => {
        if (!this.waiters.includes(waiter)) return clearInterval(poll);
        if (waiter()) {
          this.waiters = this.waiters.filter((w) => w !== waiter);
          clearInterval(poll);
        }
      }, 20);
    });
  }

  async stop() { await this.worker.terminate(); }
}

// Runs body with a core on this port, and stops the worker however body ends.
export async function withCore(port, body) {
  const rig = await CoreRig.start(port);
  try {
    await body(rig);
  } finally {
    await rig.stop();
  }
}
