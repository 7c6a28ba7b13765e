// SPDX-License-Identifier: GPL-3.0-or-later
// A WebSocket bridge from the page's fake adapter to virtual-phone. Each phone is one
// virtual-phone with the options the test gave, started at once and kept until the test
// asks for its log: like a real phone it outlives the port being opened and closed again
// (the program reopens the port to change the line). A connection is one open of the port;
// bytes the phone sends while the port is closed are lost, as on a real line. The phone
// pulling its device (--vanish-after) closes the socket, which the fake adapter turns into
// a pulled cable, and refuses every later open.
import { spawn } from 'node:child_process';
import { closeSync, constants, openSync, write } from 'node:fs';
import { createInterface } from 'node:readline';
import { ReadStream } from 'node:tty';
import { WebSocketServer } from 'ws';

function startPhone(args) {
  const phone = { log: '', socket: null, fd: null, gone: false };
  // stdin stays a pipe: virtual-phone plays until it ends, then prints what it stores.
  const child = spawn(process.env.VIRTUAL_PHONE, ['--log', ...args], { stdio: ['pipe', 'pipe', 'pipe'] });
  phone.child = child;
  phone.ended = new Promise((ok) => child.once('exit', ok));
  // A phone that is on listens once it says it waits for the probe; an open ends only then,
  // or the first probes would pile up unheard and reach it all at once. One switched off
  // at first says nothing until it is on, and misses nothing: its device is enough.
  let listening;
  phone.listens = new Promise((ok) => { listening = ok; });
  const offAtFirst = args.some((a) => a === '--on-after-probes' || a === '--on-after-ms');
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (text) => {
    phone.log += text;
    if (/stage (waiting-for-probe|off)\b/.test(phone.log)) listening();
  });
  createInterface({ input: child.stdout }).once('line', (device) => {
    phone.fd = openSync(device.trim(), constants.O_RDWR | constants.O_NOCTTY);
    const tty = new ReadStream(phone.fd);
    tty.setRawMode(true);  // no echo, no line editing: the bytes as they are
    tty.on('data', (bytes) => phone.socket?.send(bytes));
    const vanished = () => {
      phone.gone = true;
      phone.socket?.close(1000, 'device gone');
    };
    tty.on('error', vanished);
    tty.on('end', vanished);
    phone.tty = tty;
    if (offAtFirst) listening();
  });
  phone.write = (bytes) => {
    if (phone.fd === null || phone.gone) return;
    // The pseudo-terminal is non-blocking once the tty stream holds it.
    const retry = (error) => {
      if (error?.code === 'EAGAIN') setTimeout(() => write(phone.fd, bytes, retry), 1);
    };
    write(phone.fd, bytes, retry);
  };
  phone.end = async () => {
    child.stdin.end();
    await phone.ended;
    phone.tty?.destroy();
    try { if (phone.fd !== null) closeSync(phone.fd); } catch { /* closed with the stream */ }
    return phone.log;
  };
  return phone;
}

export async function startBridge() {
  const server = new WebSocketServer({ host: '127.0.0.1', port: 0 });
  await new Promise((ok) => server.once('listening', ok));
  const phones = new Map();

  server.on('connection', async (socket, request) => {
    const phone = phones.get(new URL(request.url, 'ws://localhost').searchParams.get('phone'));
    if (!phone || phone.gone) {
      socket.close(1011, phone ? 'device gone' : 'no such phone');
      return;
    }
    phone.socket?.close(1000, 'opened again');
    phone.socket = socket;
    socket.on('message', (data) => phone.write(Buffer.from(data)));
    socket.on('close', () => { if (phone.socket === socket) phone.socket = null; });
    await phone.listens;
    if (socket.readyState === socket.OPEN) socket.send('open');
  });

  return {
    // Starts a phone with these virtual-phone options; the fake adapter connects to the url.
    phone(name, args = []) {
      phones.set(name, startPhone(args));
      return `ws://127.0.0.1:${server.address().port}/?phone=${encodeURIComponent(name)}`;
    },
    // Ends the phone and returns what it logged, with what it shows and stores at the end.
    log(name) { return phones.get(name).end(); },
    async close() {
      for (const phone of phones.values()) phone.child.kill('SIGTERM');
      await new Promise((ok) => server.close(ok));
    },
  };
}
