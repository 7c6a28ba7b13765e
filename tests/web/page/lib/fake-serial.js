// SPDX-License-Identifier: GPL-3.0-or-later
// Put into the page before its scripts run (page.addInitScript): navigator.serial becomes a
// fake whose one adapter is wired to a phone played in JavaScript, or, with
// `config.bridge` set, to a WebSocket that relays the bytes to virtual-phone. Reads the
// configuration from window.__fakeSerialConfig (set by an earlier init script):
//   phone: { model, block (10 bytes), probesBeforeOn, bootAnswer, silent,
//            lateMs (answer delay), pullAfter: kind name, e.g. 'set-contrast',
//            replace: { kind: [bytes] } answers of that kind, garbled or cut short ([] silent) }
//   usb: { usbVendorId, usbProductId }, granted: is the adapter granted at load,
//   pullOrder: 'disconnect-first' to tell a pull in that order, disconnectLaterMs,
//   openRefused: open() fails as for a port another program holds,
//   bridge: 'ws://...' to use virtual-phone (lib/bridge.js) in place of the JS phone.
// window.__fakeSerial lets a test see what was written (hex frames), how the port was opened,
// pull the cable and plug it in again, and end a read stream with a line error.
(() => {
  const config = window.__fakeSerialConfig ?? {};
  if (config.noSerial) {
    delete Navigator.prototype.serial;
    return;
  }
  const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0').toUpperCase()).join(' ');
  const xor = (bytes, start = 0) => bytes.reduce((a, b) => a ^ b, start);

  const record = {
    written: [],     // each write as hex, in order
    writtenAt: [],   // performance.now() of each write
    answers: [],     // what the JS phone sent back: { t: performance.now(), hex }
    frames: [],      // what the JS phone understood, in order: 'probe', 'boot-block', 'ping', ...
    opens: [],       // the options of each open(), with how many writes came before it
    signals: [],     // each setSignals() argument
    closes: 0,
    pulled: false,
    disconnected: false,  // the pull's 'disconnect' has come
  };

  // The phone's side of the line: takes the bytes the program writes, returns its answers.
  function jsPhone(options) {
    const o = {
      model: 'S45i', block: [0x2a, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99],
      probesBeforeOn: 0, bootAnswer: 0xa5, silent: false, ...options,
    };
    let stage = 'off';
    let probes = 0;
    let pending = [];
    const frameKind = (f) => {
      const key = `${f[0]}:${f[3]}`;
      return ({ '2:20': 'ping', '14:7': 'phone-info', '14:4': 'exit', '5:16': 'set-contrast',
        '20:20': 'read-block', '20:17': 'write-prepare', '20:18': 'write-block' })[key] ?? 'unknown';
    };
    const ack = (type, command) => [type, 0x02, type ^ 0x02, command, 0x00];
    function answer(kind, frame) {
      switch (kind) {
        case 'ping': stage = 'service'; return [0x02, 0x02, 0x00, 0x14, 0xaa];
        case 'phone-info': {
          const model = Array.from({ length: 12 }, (_, i) => o.model.charCodeAt(i) || 0);
          return [0x0e, 0x0d, 0x03, 0x07, ...model];
        }
        case 'read-block': return [0x14, 0x0c, 0x18, 0x14, ...o.block, xor(o.block, 0x14)];
        case 'write-prepare': return ack(0x14, 0x11);
        case 'write-block': o.block = frame.slice(8, 18); return ack(0x14, 0x12);
        case 'set-contrast': return ack(0x05, 0x10);
        case 'exit': stage = 'off'; probes = o.probesBeforeOn; return [];
        default: return [];
      }
    }
    // Bytes arrive in whatever pieces the driver writes them: frames are cut from the stream.
    return (bytes) => {
      pending.push(...bytes);
      const out = [];
      const events = [];
      for (;;) {
        if (stage === 'off') {
          const at = pending.indexOf(0x55);
          if (at < 0) { pending = []; break; }
          pending = pending.slice(at + 1);
          events.push('probe');
          if (!o.silent && ++probes > o.probesBeforeOn) { stage = 'boot'; out.push(0xa0); }
        } else if (stage === 'boot') {
          // The count byte, that many bytes of code, the check byte.
          if (pending.length < 1 || pending.length < pending[0] + 2) break;
          const block = pending.splice(0, pending[0] + 2);
          events.push('boot-block');
          stage = 'booting';
          if (block.length) out.push(o.bootAnswer);
        } else {
          if (pending.length < 3) break;
          const n = pending[1];
          if ((pending[0] ^ n) !== pending[2]) { pending.shift(); continue; }  // not a frame start
          if (pending.length < 3 + n) break;
          const frame = pending.splice(0, 3 + n);
          const kind = frameKind(frame);
          events.push(kind);
          if (stage === 'booting' && kind !== 'ping') continue;
          if (o.silent) continue;
          const real = answer(kind, frame);
          out.push(...(o.replace?.[kind] ?? real));
        }
      }
      return { out, events };
    };
  }

  class FakePort extends EventTarget {
    #info;
    #open = false;
    #inbox = null;       // the readable stream's controller
    #wire = null;        // where written bytes go
    readable = null;
    writable = null;
    ondisconnect = null;
    onconnect = null;

    constructor(info) {
      super();
      this.#info = info;
    }

    getInfo() { return { ...this.#info }; }
    get connected() { return !record.pulled; }

    async open(options) {
      if (record.pulled) throw new DOMException('The device has been lost.', 'NetworkError');
      if (config.openRefused) throw new DOMException('Failed to open serial port.', 'NetworkError');
      if (this.#open) throw new DOMException('The port is already open.', 'InvalidStateError');
      if (!options || !options.baudRate) throw new TypeError('baudRate is required');
      record.opens.push({ ...options, writesBefore: record.written.length });
      this.#open = true;
      this.readable = new ReadableStream({ start: (c) => { this.#inbox = c; } });
      this.writable = new WritableStream({
        write: (chunk) => {
          if (record.pulled) throw new DOMException('The device has been lost.', 'NetworkError');
          const bytes = Array.from(chunk);
          record.written.push(hex(bytes));
          record.writtenAt.push(performance.now());
          this.#wire.send(bytes);
        },
      });
      this.#wire = makeWire((bytes) => this.deliver(bytes));
      try {
        await this.#wire.opened;
      } catch (error) {
        this.#open = false;
        this.#wire = this.#inbox = this.readable = this.writable = null;
        throw error;
      }
    }

    deliver(bytes) {
      if (!this.#inbox || record.pulled) return;
      try {
        this.#inbox.enqueue(new Uint8Array(bytes));
      } catch {
        // The program cancelled the stream: the bytes fall on the floor, as on a real line.
      }
    }

    async setSignals(signals) {
      if (!this.#open) throw new DOMException('The port is closed.', 'InvalidStateError');
      record.signals.push({ ...signals });
    }

    async getSignals() {
      return { dataCarrierDetect: false, clearToSend: true, ringIndicator: false, dataSetReady: true };
    }

    // As Chromium: a port whose stream is locked is not closed ("Cannot cancel a locked
    // stream"); a pulled one closes once its streams are let go.
    async close() {
      if (!this.#open) throw new DOMException('The port is already closed.', 'InvalidStateError');
      if (this.readable?.locked) throw new TypeError('Cannot cancel a locked stream');
      if (this.writable?.locked) throw new TypeError('Cannot abort a locked stream');
      this.#open = false;
      record.closes += 1;
      this.#wire?.close();
      this.#wire = null;
      this.#inbox = null;
      this.readable = null;
      this.writable = null;
    }

    async forget() {}

    // A break, framing or parity error: the read stream errors with it and drops what it
    // held, and the port offers a new stream.
    lineError(name) {
      const inbox = this.#inbox;
      if (!inbox) return;
      this.readable = new ReadableStream({ start: (c) => { this.#inbox = c; } });
      inbox.error(new DOMException(`A ${name} was detected.`, name));
    }

    // The cable is pulled, told as Chromium tells it: the pending read fails with a
    // NetworkError at once, 'disconnect' follows some 290 ms later, on the port and then on
    // navigator.serial. config.pullOrder 'disconnect-first' plays the reverse order.
    pull() {
      if (record.pulled) return;
      record.pulled = true;
      const failRead = () => {
        const inbox = this.#inbox;
        this.#inbox = null;
        if (this.#open) this.readable = null;
        try { inbox?.error(new DOMException('The device has been lost.', 'NetworkError')); } catch {}
      };
      const disconnect = () => {
        const event = new Event('disconnect', { bubbles: true });
        this.dispatchEvent(event);
        this.ondisconnect?.(event);
        serial.dispatchEvent(aimedAt(new Event('disconnect'), this));
        record.disconnected = true;
      };
      const [first, second] = config.pullOrder === 'disconnect-first' ? [disconnect, failRead] : [failRead, disconnect];
      first();
      setTimeout(second, config.disconnectLaterMs ?? 290);
    }

    // Plugged in again: navigator.serial offers it again and says so.
    plug() {
      record.pulled = false;
      record.disconnected = false;
      serial.dispatchEvent(aimedAt(new Event('connect'), this));
    }
  }

  // The port's events reach navigator.serial with the port as their target, as they bubble
  // up in the browser.
  const aimedAt = (event, target) => Object.defineProperty(event, 'target', { value: target });

  let phone = null;
  function makeWire(deliver) {
    if (config.bridge) {
      const socket = new WebSocket(config.bridge);
      socket.binaryType = 'arraybuffer';
      const queue = [];
      let ready;
      let refused;
      const opened = new Promise((ok, fail) => { ready = ok; refused = fail; });
      socket.addEventListener('open', () => { for (const b of queue.splice(0)) socket.send(b); });
      socket.addEventListener('message', (e) => {
        if (typeof e.data === 'string') ready();  // the bridge has the phone's line open
        else deliver(Array.from(new Uint8Array(e.data)));
      });
      // The bridge closes only when virtual-phone's device went away: a pulled cable.
      let closing = false;
      socket.addEventListener('close', () => {
        refused(new DOMException('Failed to open serial port.', 'NetworkError'));  // if not open yet
        if (!closing) port.pull();
      });
      return {
        opened,
        send(bytes) {
          const data = new Uint8Array(bytes);
          if (socket.readyState === WebSocket.OPEN) socket.send(data); else queue.push(data);
        },
        close() { closing = true; socket.close(); },
      };
    }
    phone ??= jsPhone(config.phone);
    const p = config.phone ?? {};
    return {
      opened: Promise.resolve(),
      send(bytes) {
        const { out, events } = phone(bytes);
        record.frames.push(...events);
        const pullNow = p.pullAfter && events.includes(p.pullAfter);
        setTimeout(() => {
          if (out.length) {
            record.answers.push({ t: performance.now(), hex: hex(out) });
            deliver(out);
          }
          if (pullNow) setTimeout(() => port.pull(), 100);
        }, p.lateMs ?? 1);
      },
      close() {},
    };
  }

  const port = new FakePort(config.usb ?? { usbVendorId: 0x0403, usbProductId: 0x6001 });
  let granted = config.granted ?? false;

  class FakeSerial extends EventTarget {
    onconnect = null;
    ondisconnect = null;
    async getPorts() { return granted && !record.pulled ? [port] : []; }
    async requestPort(options) {
      // By the letter of the standard an empty filter list matches nothing (Chromium
      // offers every port): a page that passes one would find no port in some browser.
      if (options?.filters && options.filters.length === 0)
        throw new DOMException('No port matches an empty filter list.', 'NotFoundError');
      if (config.chooserCancels) throw new DOMException('No port selected by the user.', 'NotFoundError');
      granted = true;
      return port;
    }
  }
  const serial = new FakeSerial();
  Object.defineProperty(Navigator.prototype, 'serial', { get: () => serial, configurable: true });
  window.__fakeSerial = {
    record, pull: () => port.pull(), plug: () => port.plug(), lineError: (name) => port.lineError(name),
  };
})();
