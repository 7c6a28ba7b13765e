// SPDX-License-Identifier: GPL-3.0-or-later
// The phone session in a dedicated worker: the core (phone-contrast-core.js and .wasm) and
// the worker's side of the serial port. It runs here, not in the page, so that a hidden tab
// does not stretch its clocks (the probe's 10 ms, the read time-outs, the 120 ms contrast
// tick). Start it as a classic worker: new Worker('core-worker.js'), and hand it to
// attachSerialHost() of serial-host.js.
//
// The messages it takes and sends, and serial-host.js's, are named in worker-protocol.js.
//
'use strict';

importScripts('worker-protocol.js', 'phone-contrast-core.js');

const {toWorker, fromWorker, toPort, fromPort, portType, coreCalls} = self.workerProtocol;

const post = (kind, fields) => self.postMessage(kind.make(fields));

// ---------------------------------------------------------------------------------------
// The worker's side of the port. Bytes come from serial-host.js as they arrive; each
// purge, open and close starts a new generation, and bytes of an older one are dropped,
// so nothing the page sent before a purge can turn up after it.

const serial = {
  generation: 0,
  openId: 0,          // the request that opened the port
  received: [],       // Uint8Array chunks not yet read
  gone: false,
  failure: {kind: 'Io', text: ''},
  loss: '',           // what framing, parity or break errors took, not yet told
  waiter: null,       // ends the core's wait for bytes
  waitTimer: null,
  requests: new Map(), // id -> {resolve, progress}
  nextId: 1,

  request(kind, fields) {
    const id = this.nextId++;
    return {
      id,
      answer: new Promise((resolve) => {
        this.requests.set(id, {resolve, progress: 0});
        post(kind, Object.assign({id}, fields));
      }),
    };
  },

  newGeneration() {
    this.generation += 1;
    this.received = [];
    return this.generation;
  },

  wake() {
    if (this.waitTimer !== null) clearTimeout(this.waitTimer);
    this.waitTimer = null;
    const waiter = this.waiter;
    this.waiter = null;
    if (waiter) waiter();
  },

  // From serial-host.js.
  fromPage(message) {
    switch (message.op) {
      case fromPort.data.op:
        if (message.generation !== this.generation || this.gone) return;
        this.received.push(message.bytes);
        this.wake();
        return;
      case fromPort.gone.op:
        // Of a port closed since: this one is open.
        if (message.openId !== this.openId) return;
        this.gone = true;
        this.failure = {kind: 'Gone', text: message.text};
        trace.note('port gone: ' + message.text);
        this.wake();
        // A start or an exchange under way finds it at its next step; an idle service
        // mode is told once the call in flight, if any, has returned.
        queue.push(kPortGone);
        if (core) deliverQueued();
        return;
      case fromPort.lost.op:
        this.loss = this.loss ? this.loss + '; ' + message.text : message.text;
        trace.note('read stream ended: ' + message.text);
        return;
      case fromPort.writeProgress.op: {
        const request = this.requests.get(message.id);
        if (request) request.progress = message.count;
        return;
      }
      case fromPort.opened.op:
      case fromPort.written.op: {  // the answer to a request
        const request = this.requests.get(message.id);
        if (!request) return;
        this.requests.delete(message.id);
        request.resolve(message);
      }
    }
  },

  // --- What the core calls (src/web/WebSerialDriver.cpp) ---
  async serialOpen(line) {
    this.gone = false;
    this.loss = '';
    const generation = this.newGeneration();
    const {id, answer: opened} = this.request(toPort.open, {line, generation});
    this.openId = id;
    const answer = await opened;
    if (answer.ok) return true;
    this.failure = {kind: answer.kind, text: answer.text};
    return false;
  },

  serialTake(max) {
    if (this.received.length === 0) return this.gone ? null : new Uint8Array(0);
    const taken = new Uint8Array(Math.min(max, this.received.reduce((n, c) => n + c.length, 0)));
    let filled = 0;
    while (filled < taken.length) {
      const chunk = this.received[0];
      const part = Math.min(chunk.length, taken.length - filled);
      taken.set(chunk.subarray(0, part), filled);
      filled += part;
      if (part === chunk.length) this.received.shift();
      else this.received[0] = chunk.subarray(part);
    }
    return taken;
  },

  serialAwait(ms) {
    if (this.received.length > 0 || this.gone) return Promise.resolve();
    return new Promise((resolve) => {
      this.waiter = resolve;
      if (ms >= 0) this.waitTimer = setTimeout(() => this.wake(), ms);
    });
  },

  // Resolves with the bytes that went, or -1 with the failure kept. A write the page has
  // not finished within ms is aborted there; what it had written by then counts.
  async serialWrite(bytes, ms) {
    const {id, answer} = this.request(toPort.write, {bytes});
    let timer = null;
    const timeUp = new Promise((resolve) => {
      if (ms >= 0) timer = setTimeout(() => resolve(null), ms);
    });
    const request = this.requests.get(id);
    const result = await Promise.race([answer, timeUp]);
    clearTimeout(timer);
    if (result === null) {
      this.requests.delete(id);
      post(toPort.writeAbort, {id});
      trace.note('write cut by its time limit after ' + request.progress + ' of ' + bytes.length + ' bytes');
      return request.progress;
    }
    if (result.ok) return result.count;
    this.failure = {kind: result.kind, text: result.text};
    if (result.kind === 'Gone') this.gone = true;
    return -1;
  },

  serialPurge() {
    post(toPort.purge, {generation: this.newGeneration()});
  },

  serialClose() {
    this.newGeneration();
    post(toPort.close);
  },

  serialGone() { return this.gone; },
  serialFailure() { return this.failure; },
  serialTakeLoss() {
    const loss = this.loss;
    this.loss = '';
    return loss;
  },
};

// ---------------------------------------------------------------------------------------
// The trace: the core writes JSON lines to a device of its file system while the page
// records it; each whole line goes to the page.

const trace = {
  on: false,
  decoder: new TextDecoder(),
  partial: '',
  bytes(chunk) {
    this.partial += this.decoder.decode(chunk, {stream: true});
    let end;
    while ((end = this.partial.indexOf('\n')) >= 0) {
      const line = this.partial.slice(0, end);
      this.partial = this.partial.slice(end + 1);
      if (this.on) post(fromWorker.traceLine, {text: line});
    }
  },
  // What only the worker sees (a lost stream, a cut write), as a record of its own.
  note(text) {
    if (this.on) post(fromWorker.traceLine, {text: JSON.stringify({event: 'web-serial', text})});
  },
};

// ---------------------------------------------------------------------------------------
// The core's calls, one at a time.

let core = null;
let front = null;         // what the core says the page draws by its rules (pc_front_end)
let inFlight = false;     // a call of the core has not returned yet
let waitingWithEvents = false;  // and it waits in a pause or a notice
let tickTimer = null;
let noticeId = 0;
const notices = new Map();  // id -> resolve
const queue = [];           // messages held until they may reach the core
// The worker's own entry in that queue: the page said the port went.
const kPortGone = Object.freeze({type: 'port-gone'});

// The session's waits: the queued messages that may come in a wait are handed over now,
// and each one that comes meanwhile as it comes.
async function withEvents(promise) {
  await null;  // the core has unwound: calls into it are safe from here
  waitingWithEvents = true;
  deliverQueued();
  try {
    return await promise;
  } finally {
    waitingWithEvents = false;
  }
}

const seat = {
  state(state) {
    post(fromWorker.state, {state});
    if (state.timerOn && tickTimer === null) {
      tickTimer = setInterval(tick, front.tickMs);
    } else if (!state.timerOn && tickTimer !== null) {
      clearInterval(tickTimer);
      tickTimer = null;
    }
  },
  notice(box) {
    const id = ++noticeId;
    post(fromWorker.notice, Object.assign({id}, box));
    return withEvents(new Promise((resolve) => notices.set(id, resolve)));
  },
  pause(ms) {
    return withEvents(new Promise((resolve) => setTimeout(resolve, Math.max(ms, 0))));
  },
  closed() { post(fromWorker.closed); },
  traceBytes(chunk) { trace.bytes(chunk); },
  frontEnd(settings) { front = settings; },
};

function tick() {
  if (!inFlight && queue.length === 0) call('pc_contrast_tick');
}

// Runs one call of the core; what was held meanwhile follows once it has returned.
function call(name, types = [], args = []) {
  inFlight = true;
  let done;
  try {
    done = Promise.resolve(core.ccall(name, null, types, args, {async: true}));
  } catch (error) {
    done = Promise.reject(error);
  }
  done.catch((error) => {
    post(fromWorker.notice, {id: ++noticeId, caption: 'Error', text: String(error), error: true,
                             buttons: ['OK']});
  }).finally(() => {
    inFlight = false;
    core._pc_refresh();
    deliverQueued();
  });
}

// Messages that reach the core inside its waits: none of them starts an exchange there
// ("cancel" and the slider never do; a close waits itself for the start or exchange under
// way, so it goes in only while there is one).
function mayEnterWait(message) {
  switch (message.type) {
    case toWorker.cancel.type:
    case toWorker.contrast.type:
      return true;
    case toWorker.close.type:
      return core._pc_busy() !== 0;
    default:
      return false;
  }
}

function deliver(message) {
  switch (message.type) {
    case toWorker.cancel.type:
      if (inFlight) return core._pc_cancel();
      return call('pc_cancel');
    case toWorker.contrast.type: return core._pc_set_contrast(message.value | 0);
    case toWorker.close.type:
      if (inFlight) return core._pc_close();
      return call('pc_close');
    case toWorker.start.type: return call('pc_start', ['string'], [String(message.portText || '')]);
    case toWorker.exit.type: return call('pc_exit');
    case toWorker.reset.type: return call('pc_reset');
    case toWorker.save.type: return call('pc_save');
    case kPortGone.type: return call('pc_port_gone');
  }
}

function deliverQueued() {
  for (let i = 0; i < queue.length;) {
    const message = queue[i];
    if (inFlight && !(waitingWithEvents && mayEnterWait(message))) {
      if (!waitingWithEvents) return;  // a call went in flight: the rest waits, in order
      i += 1;
      continue;
    }
    queue.splice(i, 1);
    deliver(message);
  }
}

function receive(message) {
  if (!message || typeof message.type !== 'string') return;
  switch (message.type) {
    case portType:
      serial.fromPage(message);
      return;
    case toWorker.noticeDone.type: {
      const resolve = notices.get(message.id);
      notices.delete(message.id);
      if (resolve) resolve();
      return;
    }
    case toWorker.trace.type:
      trace.on = Boolean(message.on);
      trace.partial = '';
      if (core) core._pc_trace(trace.on ? 1 : 0);
      return;
    case toWorker.cancel.type:
    case toWorker.contrast.type:
    case toWorker.close.type:
    case toWorker.start.type:
    case toWorker.exit.type:
    case toWorker.reset.type:
    case toWorker.save.type:
      queue.push(message);
      if (core) deliverQueued();
      return;
  }
}

self.onmessage = (event) => receive(event.data);

// What the core calls (src/web/*.cpp through Module.pcHost), each name once.
const pcHost = {};
for (const name of coreCalls) {
  const owner = name.startsWith('serial') ? serial : seat;
  if (typeof owner[name] !== 'function') throw new Error(`the worker has no ${name} for the core`);
  pcHost[name] = owner[name].bind(owner);
}

createPhoneContrastCore({pcHost}).then((module) => {
  core = module;
  core._pc_rehearse();  // the first start as quick as the next (src/web/Rehearsal.h)
  core._pc_front_end();
  post(fromWorker.ready, {front});
  core._pc_refresh();
  if (trace.on) core._pc_trace(1);
  deliverQueued();
});
