// SPDX-License-Identifier: GPL-3.0-or-later
// A SerialPort as Web Serial has it, for serial-host.js: open() with options (or a refusal),
// setSignals(), readable and writable streams, the 'disconnect' event. The test decides
// what comes back: a phone answers what was written, and the port can be late, garble or
// cut a reply, end its read stream with a line error, or be pulled.

export class FakeSerialPort extends EventTarget {
  constructor({usbVendorId = 0x0403, usbProductId = 0x6001} = {}) {
    super();
    this.info = {usbVendorId, usbProductId};
    this.opens = [];        // the options of each open()
    this.signals = [];      // each setSignals() call
    this.wire = [];         // every chunk written, as hex
    this.openError = null;  // thrown by the next open()
    this.stallWrites = false;  // writes never finish (an adapter that stopped taking data)
    this.onBytes = () => {};  // the far end: gets each written chunk
    this.isOpen = false;
    this.closes = (this.closes ?? 0) + 1;
    this.readable = null;
    this.writable = null;
  }

  getInfo() { return this.info; }

  async open(options) {
    if (this.openError) throw this.openError;
    if (this.pulled) throw new DOMException('The device has been lost.', 'NetworkError');
    if (this.isOpen) throw new DOMException('The port is already open.', 'InvalidStateError');
    this.opens.push(options);
    this.isOpen = true;
    this.newReadable();
    this.writable = new WritableStream({
      write: (chunk) => {
        if (this.stallWrites) return new Promise(() => {});
        if (!this.isOpen || this.pulled) throw new DOMException('The device has been lost.', 'NetworkError');
        const bytes = Uint8Array.from(chunk);
        this.wire.push(hex(bytes));
        this.onBytes(bytes);
      },
    });
  }

  newReadable() {
    this.readable = new ReadableStream({start: (controller) => { this.controller = controller; }});
  }

  async setSignals(signals) { this.signals.push(signals); }

  async close() {
    if (this.readable && this.readable.locked) throw new TypeError('Cannot cancel a locked stream');
    if (this.writable && this.writable.locked) throw new TypeError('Cannot close a locked stream');
    this.isOpen = false;
    this.closes = (this.closes ?? 0) + 1;
    this.readable = null;
    this.writable = null;
  }

  // --- What the test does to it ---
  send(bytes, lateMs = 0) {
    const deliver = () => {
      if (this.isOpen && this.controller) this.controller.enqueue(Uint8Array.from(bytes));
    };
    if (lateMs > 0) setTimeout(deliver, lateMs);
    else deliver();
  }

  // A framing, parity or break error: the stream ends and the port offers a new one.
  lineError(name) {
    const controller = this.controller;
    this.newReadable();
    controller.error(new DOMException(`A ${name} was detected.`, name));
  }

  // As Chromium tells a pulled adapter: the pending read fails with NetworkError at once,
  // and the port's 'disconnect' follows some 290 ms later. order 'disconnect-first' plays
  // the reverse, which a browser may do too. The port stays open until the page closes it.
  pull({order = 'read-first', laterMs = 290} = {}) {
    if (this.pulled || !this.isOpen) return;
    this.pulled = true;
    const failRead = () => {
      const controller = this.controller;
      this.readable = null;
      try {
        controller.error(new DOMException('The device has been lost.', 'NetworkError'));
      } catch {
        // the page cancelled the stream already
      }
    };
    const disconnect = () => this.dispatchEvent(new Event('disconnect'));
    const [first, second] = order === 'read-first' ? [failRead, disconnect] : [disconnect, failRead];
    first();
    setTimeout(second, laterMs);
  }
}

export function hex(bytes) {
  return Array.from(bytes, (b) => b.toString(16).toUpperCase().padStart(2, '0')).join(' ');
}

export function bytesOf(text) {
  return text.split(/\s+/).filter(Boolean).map((b) => parseInt(b, 16));
}
