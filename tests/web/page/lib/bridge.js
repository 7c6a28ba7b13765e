// SPDX-License-Identifier: GPL-3.0-or-later
// A WebSocket bridge from the page's fake adapter to virtual-phone: each connection starts
// one virtual-phone with the options the test gave, opens the pseudo-terminal it prints, and
// relays bytes both ways. The phone pulling its device (--vanish-after) closes the socket,
// which the fake adapter turns into a pulled cable.
import { spawn } from 'node:child_process';
import { constants, openSync, write, closeSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { ReadStream } from 'node:tty';
import { WebSocketServer } from 'ws';

// Where virtual-phone is: VIRTUAL_PHONE, set by run.sh.
export const virtualPhonePath = () => process.env.VIRTUAL_PHONE;

export async function startBridge() {
  const server = new WebSocketServer({ host: '127.0.0.1', port: 0 });
  await new Promise((ok) => server.once('listening', ok));
  const phones = new Map();  // name -> { args, log, ended }
  const children = new Set();

  server.on('connection', (socket, request) => {
    const name = new URL(request.url, 'ws://localhost').searchParams.get('phone');
    const phone = phones.get(name);
    if (!phone) {
      socket.close(1008, 'no such phone');
      return;
    }
    // stdin stays a pipe: virtual-phone plays until it ends.
    const child = spawn(virtualPhonePath(), ['--log', ...phone.args], { stdio: ['pipe', 'pipe', 'pipe'] });
    children.add(child);
    child.stderr.setEncoding('utf8');
    // The phone listens once it says it waits for the probe: the adapter's open() ends
    // then, or the first probes would pile up unheard and reach it all at once.
    let listening;
    const listens = new Promise((ok) => { listening = ok; });
    child.stderr.on('data', (text) => {
      phone.log += text;
      if (/stage (waiting-for-probe|off)\b/.test(phone.log)) listening();
    });
    phone.ended = new Promise((ok) => child.once('exit', () => { children.delete(child); ok(); }));
    let fd = null;
    let tty = null;
    const pending = [];  // what the program wrote before the device was open
    const send = (bytes) => {
      // The pseudo-terminal is non-blocking once the tty stream holds it.
      const retry = (error) => {
        if (error?.code === 'EAGAIN') setTimeout(() => write(fd, bytes, retry), 1);
      };
      write(fd, bytes, retry);
    };
    const lines = createInterface({ input: child.stdout });
    lines.once('line', (device) => {
      fd = openSync(device.trim(), constants.O_RDWR | constants.O_NOCTTY);
      tty = new ReadStream(fd);
      tty.setRawMode(true);  // no echo, no line editing: the bytes as they are
      tty.on('data', (bytes) => socket.send(bytes));
      // The phone's device went away (a pulled cable): so does the socket.
      const gone = () => socket.close(1000, 'device gone');
      tty.on('error', gone);
      tty.on('end', gone);
      for (const bytes of pending.splice(0)) send(bytes);
      listens.then(() => socket.send('open'));
    });
    socket.on('message', (data) => {
      const bytes = Buffer.from(data);
      if (fd === null) pending.push(bytes); else send(bytes);
    });
    socket.on('close', () => {
      tty?.destroy();
      if (fd !== null) {
        try { closeSync(fd); } catch { /* closed with the stream */ }
      }
      child.stdin.end();  // the phone ends and prints what it stores
    });
  });

  return {
    // A phone with these virtual-phone options; the fake adapter connects to `url`.
    phone(name, args = []) {
      phones.set(name, { args, log: '', ended: Promise.resolve() });
      return `ws://127.0.0.1:${server.address().port}/?phone=${encodeURIComponent(name)}`;
    },
    // What virtual-phone logged, once it has ended.
    async log(name) {
      const phone = phones.get(name);
      await phone.ended;
      return phone.log;
    },
    async close() {
      for (const child of children) child.kill('SIGTERM');
      await new Promise((ok) => server.close(ok));
    },
  };
}
