// SPDX-License-Identifier: GPL-3.0-or-later
// The page's side of the serial port. The SerialPort lives here, where the browser's
// chooser and permissions are; the session runs in core-worker.js. This module opens the
// port the worker asks for, pumps the bytes to the worker as they arrive, writes what the
// worker sends, and tells it when the port has gone. Everything is driven by promises:
// no timers here, so a hidden tab slows nothing down. The messages are those of
// worker-protocol.js (loaded before this module).

const {toPort, fromPort, portType} = globalThis.workerProtocol;

// The chooser shows every serial port: adapters come with many USB ids (and built-in
// ports with none), and a filter would hide the one a user has. No options at all: an
// empty filter list, read by the letter of the Web Serial standard, matches no port.
export async function choosePort() {
  return navigator.serial.requestPort();
}

const hex4 = (n) => n.toString(16).toUpperCase().padStart(4, '0');

// "USB 0403:6001" for a USB adapter, "Serial port" for a port without USB ids.
export function portLabel(port) {
  const info = port && typeof port.getInfo === 'function' ? port.getInfo() : {};
  if (info.usbVendorId === undefined || info.usbProductId === undefined) return 'Serial port';
  return `USB ${hex4(info.usbVendorId)}:${hex4(info.usbProductId)}`;
}

export function webSerialAvailable() {
  return typeof navigator !== 'undefined' && 'serial' in navigator;
}

// Errors that end a read stream and drop what it held, after which the port offers a new
// stream: the line was garbled, nothing more.
const kLineErrors = new Set(['BufferOverrunError', 'BreakError', 'FramingError', 'ParityError']);
// Writes go out in pieces, so that a write the worker gives up on can say how much went.
const kWritePiece = 64;

const describe = (error) => (error && error.name ? `${error.name}: ${error.message}` : String(error));

// The kind of a failed open, as the core names it (serial::FailureKind).
function openFailureKind(error) {
  switch (error && error.name) {
    case 'InvalidStateError':  // "The port is already open."
    case 'NetworkError':       // "Failed to open serial port." (another program holds it)
      return 'Busy';
    case 'SecurityError':
      return 'AccessDenied';
    case 'NotFoundError':
      return 'NotFound';
    case 'TypeError':          // options the port refused
      return 'RefusedSetting';
    default:
      return 'Io';
  }
}

class SerialHost {
  constructor(worker, getPort) {
    this.worker = worker;
    this.getPort = getPort;
    this.port = null;         // the open port
    this.reader = null;
    this.writer = null;
    this.pumping = null;      // ends when the pump has let go of the port's streams
    this.openId = 0;          // the worker's request that opened the port
    this.generation = 0;
    this.abortedWrite = 0;
    this.steps = Promise.resolve();  // opens, writes and closes, one after the other
    this.abandon = null;      // ends the write under way for the worker's time limit
    this.writeReleased = Promise.resolve();  // ends when the write under way let go of its writer
    // The browser tells a pulled cable twice: the pending read fails (NetworkError), and
    // the port's disconnect follows some 290 ms later; whichever comes first ends it.
    this.onDisconnect = () => this.goneWith('the cable or the adapter was pulled');
  }

  send(kind, fields) {
    this.worker.postMessage(kind.make(fields));
  }

  handle(message) {
    switch (message.op) {
      case toPort.purge.op:
        this.generation = message.generation;
        return;
      case toPort.writeAbort.op:
        this.abortedWrite = message.id;
        if (this.writer) this.writer.abort().catch(() => {});
        if (this.abandon) this.abandon();
        return;
      case toPort.open.op:
        this.generation = message.generation;
        return this.step(() => this.open(message));
      case toPort.write.op:
        return this.step(() => this.write(message));
      case toPort.close.op:
        return this.step(() => this.close());
    }
  }

  step(action) {
    this.steps = this.steps.then(action).catch((error) => console.error(error));
    return this.steps;
  }

  async open({id, line}) {
    const port = this.getPort();
    if (!port) {
      this.send(fromPort.opened, {id, ok: false, kind: 'NotFound', text: 'no port was chosen'});
      return;
    }
    await this.close();  // a new line: Web Serial takes it only in open()
    try {
      await port.open({baudRate: line.baudRate, dataBits: line.dataBits, stopBits: line.stopBits,
                       parity: line.parity, flowControl: 'none',
                       bufferSize: 4096});
    } catch (error) {
      this.send(fromPort.opened, {id, ok: false, kind: openFailureKind(error), text: describe(error)});
      return;
    }
    this.port = port;
    this.openId = id;
    port.addEventListener('disconnect', this.onDisconnect);
    // As on the other systems: the lines up, which some cables draw their power from.
    try {
      await port.setSignals({dataTerminalReady: true, requestToSend: true});
    } catch (error) {
      this.send(fromPort.lost, {text: `the port did not raise DTR and RTS (${describe(error)})`});
    }
    this.pumping = this.pump(port);
    this.send(fromPort.opened, {id, ok: true});
  }

  // Reads until the port closes or goes; a stream that a line error ended is followed by
  // the next one the port offers.
  async pump(port) {
    while (this.port === port && port.readable) {
      const reader = port.readable.getReader();
      this.reader = reader;
      try {
        for (;;) {
          const {value, done} = await reader.read();
          if (done) break;
          if (value && value.length) this.send(fromPort.data, {generation: this.generation, bytes: value});
        }
      } catch (error) {
        if (this.port !== port) break;
        if (kLineErrors.has(error && error.name)) {
          this.send(fromPort.lost, {text: `${describe(error)}; the bytes the browser held were lost`});
          continue;
        }
        this.goneWith(error && error.name === 'NetworkError'
          ? `the cable or the adapter was pulled (${describe(error)})` : describe(error));
      } finally {
        reader.releaseLock();
        if (this.reader === reader) this.reader = null;
      }
    }
  }

  // A write the worker gave up on (its time limit passed) lets the next step go on even
  // when the port never finishes it.
  async write({id, bytes}) {
    if (!this.port || !this.port.writable) {
      this.send(fromPort.written, {id, ok: false, kind: 'Gone', text: 'the port is not open', count: 0});
      return;
    }
    if (this.port.writable.locked) {
      this.send(fromPort.written, {id, ok: false, kind: 'Io', count: 0,
                                   text: 'the port has not finished an earlier write'});
      return;
    }
    const writer = this.port.writable.getWriter();
    this.writer = writer;
    let released;
    this.writeReleased = new Promise((resolve) => { released = resolve; });
    let goneText = null;
    const abandoned = new Promise((resolve) => { this.abandon = resolve; });
    let count = 0;
    const writing = (async () => {
      while (count < bytes.length && this.abortedWrite !== id) {
        const piece = bytes.subarray(count, count + kWritePiece);
        await writer.write(piece);
        count += piece.length;
        this.send(fromPort.writeProgress, {id, count});
      }
    })();
    try {
      await Promise.race([writing, abandoned]);
      if (this.abortedWrite !== id) this.send(fromPort.written, {id, ok: true, count});
    } catch (error) {
      if (this.abortedWrite === id) return;  // the worker has moved on
      const gone = error && error.name === 'NetworkError';
      if (gone) goneText = describe(error);
      this.send(fromPort.written, {id, ok: false, kind: gone ? 'Gone' : 'Io', text: describe(error), count});
    } finally {
      writing.catch(() => {});
      writer.releaseLock();
      this.writer = null;
      this.abandon = null;
      released();
    }
    // Only now: the port closes only with both its streams let go.
    if (goneText !== null) this.goneWith(goneText);
  }

  goneWith(text) {
    const port = this.port;
    if (!port) return;
    this.send(fromPort.gone, {text, openId: this.openId});
    // Let go of what is left of it; the worker's next call fails, and its close is a no-op.
    this.close().catch(() => {});
  }

  async close() {
    const port = this.port;
    if (!port) return;
    this.port = null;
    port.removeEventListener('disconnect', this.onDisconnect);
    // The browser refuses to close a port while a stream of it is locked ("Cannot cancel a
    // locked stream"), and the port would stay open: both are let go first.
    if (this.reader) await this.reader.cancel().catch(() => {});
    if (this.writer) this.writer.abort().catch(() => {});
    await Promise.all([this.pumping, this.writeReleased]);
    this.pumping = null;
    await port.close().catch(() => {});
  }
}

// Serves the worker's serial messages; getPort() returns the port the user chose, or null
// (the open then fails as "not found").
export function attachSerialHost(worker, {getPort}) {
  const host = new SerialHost(worker, getPort);
  worker.addEventListener('message', (event) => {
    const message = event.data;
    if (message && message.type === portType) host.handle(message);
  });
  return host;
}
