// SPDX-License-Identifier: GPL-3.0-or-later
// The stand-in core's serial host (see core-worker.js beside it): the same four exports
// as the real one, with its own small messages to the stand-in worker.
export function webSerialAvailable() { return 'serial' in navigator; }

export async function choosePort() { return navigator.serial.requestPort({ filters: [] }); }

export function portLabel(port) {
  const { usbVendorId, usbProductId } = port.getInfo();
  if (usbVendorId === undefined) return 'Serial port';
  const four = (n) => n.toString(16).padStart(4, '0');
  return `USB ${four(usbVendorId)}:${four(usbProductId)}`;
}

export function attachSerialHost(worker, { getPort }) {
  let port = null;
  let writer = null;
  const tell = (op, extra) => worker.postMessage({ type: 'serial', op, ...extra });
  async function pump(reader) {
    try {
      for (;;) {
        const { value, done } = await reader.read();
        if (done) return;
        tell('data', { bytes: Array.from(value) });
      }
    } catch {
      tell('gone');
    }
  }
  worker.addEventListener('message', async ({ data }) => {
    if (data?.type !== 'serial') return;
    try {
      if (data.op === 'open') {
        port = getPort();
        if (!port) return tell('opened', { ok: false });
        await port.open({ baudRate: data.baudRate, dataBits: 8, stopBits: 2, parity: 'none' });
        writer = port.writable.getWriter();
        pump(port.readable.getReader());
        tell('opened', { ok: true });
      } else if (data.op === 'write') {
        await writer.write(new Uint8Array(data.bytes));
      } else if (data.op === 'close') {
        writer?.releaseLock();
        await port?.close();
        port = writer = null;
      }
    } catch {
      if (data.op === 'open') tell('opened', { ok: false }); else tell('gone');
    }
  });
}
