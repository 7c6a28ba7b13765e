// SPDX-License-Identifier: GPL-3.0-or-later
// A phone on the far end of a FakeSerialPort, as the boot ROM and the service mode answer:
// probes (55) go unanswered until it is switched on, then A0; the boot block (a count byte,
// that many bytes, a check byte) is answered with A5; then service frames (type, n,
// type XOR n, n bytes). The bytes arrive as the port got them, in any pieces.
import {bytesOf} from './fake-port.mjs';

export class JsPhone {
  constructor(port, options = {}) {
    this.port = port;
    this.probesBeforeOn = options.probesBeforeOn ?? 2;
    this.answersBootBlock = options.answersBootBlock ?? true;
    this.model = options.model ?? 'S45';
    this.block = options.block ?? [0x2C, 1, 2, 3, 4, 5, 6, 7, 8, 9];
    this.lateMs = options.lateMs ?? 0;
    this.distort = options.distort ?? ((kind, bytes) => bytes);
    this.stage = 'off';
    this.probes = 0;
    this.pending = [];
    this.frames = [];     // what it understood, by kind
    this.contrast = -1;
    port.onBytes = (bytes) => this.hear(bytes);
  }

  answer(kind, text) {
    const bytes = this.distort(kind, bytesOf(text));
    if (bytes && bytes.length) this.port.send(bytes, this.lateMs);
  }

  hear(bytes) {
    this.pending.push(...bytes);
    for (;;) {
      if (this.stage === 'off') {
        if (this.pending.length === 0) return;
        const byte = this.pending.shift();
        if (byte === 0x55 && ++this.probes > this.probesBeforeOn) {
          this.stage = 'boot';
          this.answer('probe', 'A0');
        }
        continue;
      }
      if (this.stage === 'boot') {
        if (this.pending.length < 1 || this.pending.length < this.pending[0] + 2) return;
        const block = this.pending.splice(0, this.pending[0] + 2);
        this.frames.push('boot-block');
        this.bootBlock = block;
        if (!this.answersBootBlock) {
          this.stage = 'dead';
          return;
        }
        this.stage = 'service';
        this.answer('boot', 'A5');
        continue;
      }
      if (this.stage === 'service') {
        if (this.pending.length < 3 || this.pending.length < this.pending[1] + 3) return;
        this.serve(this.pending.splice(0, this.pending[1] + 3));
        continue;
      }
      this.pending = [];
      return;
    }
  }

  serve(frame) {
    const [type, , , command] = frame;
    if (type === 0x02 && command === 0x14) {
      this.frames.push('ping');
      return this.answer('ping', '02 02 00 14 AA');
    }
    if (type === 0x0E && command === 0x07) {
      this.frames.push('phone-info');
      const model = Array.from({length: 12}, (_, i) => i < this.model.length ? this.model.charCodeAt(i) : 0);
      return this.answer('phone-info', '0E 0D 03 07 ' + model.map((b) => b.toString(16)).join(' '));
    }
    if (type === 0x14 && command === 0x14) {
      this.frames.push('read-block');
      const check = this.block.reduce((x, b) => x ^ b, 0x14);
      return this.answer('read-block', '00 00 14 0C 18 14 ' + [...this.block, check].map((b) => b.toString(16)).join(' '));
    }
    if (type === 0x14 && command === 0x11) {
      this.frames.push('write-prepare');
      return this.answer('write-prepare', '14 02 16 11 00');
    }
    if (type === 0x14 && command === 0x12) {
      this.frames.push('write-block');
      this.block = frame.slice(8, 18);
      return this.answer('write-block', '14 02 16 12 00');
    }
    if (type === 0x05 && command === 0x10) {
      this.frames.push('set-contrast');
      this.contrast = frame[4];
      return this.answer('set-contrast', '05 02 07 10 00');
    }
    if (type === 0x0E && command === 0x04) {
      this.frames.push('exit');
      this.stage = 'off';
      this.probes = 0;
      return undefined;
    }
    this.frames.push('unknown');
    return undefined;
  }
}
