// SPDX-License-Identifier: GPL-3.0-or-later
// The page in headless Chromium with navigator.serial replaced by a fake adapter whose
// phone is played in the page (lib/fake-serial.js): the whole session from the keyboard and
// the mouse, a cancel while the phone is still off, a pulled cable, a boot block the phone
// refuses, the port list and its remembered adapter, the page of a browser without
// Web Serial, and the page opened as a file. Each state the page reaches is photographed for docs/ when asked.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  expectLarge, expectLargeDismissing, expectStatus, large, noticeText, openPage, patience, record, screenshot,
  siteDir, startBrowser, startSite, waitForRecord,
} from '../lib/harness.js';

const remembered = { 'phone-contrast.adapter': JSON.stringify({ usbVendorId: 0x0403, usbProductId: 0x6001 }) };
const granted = { granted: true };

let browser;
let site;
before(async () => {
  browser = await startBrowser();
  site = await startSite();
});
after(async () => {
  await browser?.close();
  await site?.close();
});

describe('a whole session', () => {
  test('start, ready with the model, slider keys send the contrast, save, exit', async () => {
    const { page, context, errors } = await openPage(browser, site, { ...granted }, { storage: remembered });
    try {
      // The controls by their accessible names, as a screen reader finds them.
      await page.getByRole('button', { name: 'Choose port', exact: true }).waitFor();
      await page.getByRole('combobox', { name: 'COM port', exact: true }).waitFor();
      await page.getByRole('checkbox', { name: 'auto detect COM Ports', exact: true }).waitFor();
      await page.getByRole('group', { name: 'contrast', exact: true }).waitFor();
      const slider = page.getByRole('slider', { name: 'contrast', exact: true });
      assert.equal(await page.locator('#port').inputValue(), 'USB 0403:6001', 'the remembered adapter is selected');
      assert.equal(await slider.isDisabled(), true, 'no phone, no slider');
      assert.equal(await page.locator('#reset').isVisible(), false);
      await screenshot(page, 'idle');

      await page.locator('#trace-on').check();
      await page.getByRole('button', { name: 'start service mode', exact: true }).click();
      await expectStatus(page, 'Servicemode ready (S45i)');
      await expectLarge(page, 'exit servicemode');
      await page.locator('#contrast:enabled').waitFor({ timeout: patience });
      assert.equal(await slider.getAttribute('max'), '63', 'an S45i has the small range');
      assert.equal(await slider.inputValue(), '42', 'the stored contrast 0x2A');
      assert.equal(await page.locator('#contrast-caption').textContent(), 'contrast: 0x2A');
      assert.deepEqual([await page.locator('#left-caption').textContent(), await page.locator('#right-caption').textContent()],
        ['white', 'black']);
      assert.equal(await page.getByRole('button', { name: 'reset', exact: true }).isVisible(), true);
      assert.equal(await page.getByRole('button', { name: 'save', exact: true }).isVisible(), true);
      // The line the probes went out on (the port may be opened more than once, as Web
      // Serial takes the line only in open()).
      const sofar = await record(page);
      const firstProbe = sofar.written.indexOf('55');
      const line = sofar.opens.filter((o) => o.writesBefore <= firstProbe).at(-1);
      assert.deepEqual([line.baudRate, line.dataBits ?? 8, line.stopBits ?? 1, line.parity ?? 'none'],
        [57600, 8, 2, 'none'], 'the line is 57600 8N2');
      await screenshot(page, 'ready');

      // The window's keys: arrows 1, page keys 2, Home and End the ends. Each new position
      // reaches the phone as 05 02 07 10 and the value.
      await slider.focus();
      const keys = [
        ['ArrowRight', 43, '2B'], ['ArrowUp', 44, '2C'], ['PageUp', 46, '2E'], ['ArrowLeft', 45, '2D'],
        ['PageDown', 43, '2B'], ['End', 63, '3F'], ['ArrowRight', 63, null], ['Home', 0, '00'], ['ArrowDown', 0, null],
        ['PageUp', 2, '02'],
      ];
      for (const [key, position, hex] of keys) {
        await page.keyboard.press(key);
        assert.equal(await slider.inputValue(), String(position), `${key} moves the slider to ${position}`);
        if (hex) {
          await waitForRecord(page, (r) => r.written.at(-1) === `05 02 07 10 ${hex}` ||
            r.written.slice(-4).includes(`05 02 07 10 ${hex}`), `the contrast ${hex} sent after ${key}`);
        }
      }
      await page.waitForFunction(() => document.querySelector('#contrast-caption').textContent === 'contrast: 0x02',
        null, { timeout: patience });
      assert.equal(await slider.getAttribute('aria-valuetext'), 'contrast: 0x02');

      // save: the prepare frame, then the block with the new contrast first, read back.
      await page.getByRole('button', { name: 'save', exact: true }).click();
      await expectStatus(page, 'saved: the phone stores contrast 0x02');
      const saved = await waitForRecord(page, (r) => r.frames.includes('write-block'), 'the block written');
      const block = saved.written.find((w) => w.startsWith('14 10 04 12 8F 13 00 00 '));
      assert.ok(block, `a write-block frame went out: ${saved.written.slice(-4)}`);
      assert.equal(block.split(' ')[8], '02', 'the block carries the slider position');
      assert.ok(saved.written.includes('14 07 13 11 8F 13 0A 00 00 87'), 'the write was prepared');

      // The trace download holds what was traced.
      const download = page.waitForEvent('download', { timeout: patience });
      await page.getByRole('button', { name: 'Save trace', exact: true }).click();
      const file = await download;
      assert.match(file.suggestedFilename(), /^phone-contrast-trace-\d{8}-\d{6}\.jsonl$/);
      const lines = (await readFile(await file.path(), 'utf8')).trim().split('\n');
      assert.ok(lines.length > 3, `the trace has lines (${lines.length})`);

      await page.getByRole('button', { name: 'exit servicemode', exact: true }).click();
      await waitForRecord(page, (r) => r.written.includes('0E 01 0F 04') && r.closes >= 1, 'the exit frame and the close');
      await expectLarge(page, 'start service mode');
      assert.equal(await slider.isDisabled(), true);
      assert.equal(await page.locator('#save').isVisible(), false);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});

describe('leaving the page', () => {
  test('asks first while a session runs, and not when none does', async () => {
    const { page, context, errors } = await openPage(browser, site, { ...granted }, { storage: remembered });
    try {
      const asked = [];
      page.on('dialog', async (dialog) => {
        asked.push(dialog.type());
        await dialog.dismiss();  // stay
      });
      await large(page).click();
      await expectLarge(page, 'exit servicemode');
      // Chromium asks only on a page the user has touched: the click above was one.
      await page.close({ runBeforeUnload: true });
      await page.waitForFunction(() => true);  // still there after the dialog was dismissed
      assert.deepEqual(asked, ['beforeunload']);
      await page.getByRole('button', { name: 'exit servicemode', exact: true }).click();
      await expectLarge(page, 'start service mode');
      await page.close({ runBeforeUnload: true });
      await page.waitForEvent('close', { timeout: patience }).catch(() => {});
      assert.equal(page.isClosed(), true);
      assert.deepEqual(asked, ['beforeunload'], 'no question without a session');
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});

describe('when the phone does not play along', () => {
  test('cancel while waiting for power on stops the probes and closes the port', async () => {
    const { page, context, errors } = await openPage(browser, site, { ...granted, phone: { silent: true } }, { storage: remembered });
    try {
      await large(page).click();
      await expectStatus(page, 'waiting for power on...');
      await expectLarge(page, 'cancel');
      await waitForRecord(page, (r) => r.written.filter((w) => w === '55').length >= 3, 'three probes');
      await screenshot(page, 'waiting');
      // The large button keeps the keyboard focus as its caption changes.
      await large(page).focus();
      await page.keyboard.press('Space');
      await expectLarge(page, 'start service mode');
      const closed = await waitForRecord(page, (r) => r.closes >= 1, 'the port closed');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'large');
      // Nothing goes on the line once the port is closed.
      await new Promise((r) => setTimeout(r, 500));
      assert.equal((await record(page)).written.length, closed.written.length);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  const failures = [
    {
      name: 'a pulled cable in service mode is reported and ends the session',
      // The cable goes after the contrast first shown; the next move finds it gone.
      phone: { pullAfter: 'set-contrast' },
      act: async (page) => {
        await page.locator('#contrast:enabled').waitFor({ timeout: patience });
        await waitForRecord(page, (r) => r.pulled, 'the cable pulled');
        await page.getByRole('slider', { name: 'contrast', exact: true }).focus();
        await page.keyboard.press('ArrowRight');
      },
      notice: /COM Port/,
      shot: 'notice',
      // As in the window: the session stays up until "exit servicemode", which cannot
      // reach the phone either and then leaves it.
      after: async (page) => {
        assert.equal(await large(page).textContent(), 'exit servicemode');
        await large(page).click();
        await expectLargeDismissing(page, 'start service mode');
        assert.equal(await page.locator('#contrast').isDisabled(), true);
      },
    },
    {
      name: 'a refused boot block says so and leaves "cancel" up',
      phone: { bootAnswer: 0x00 },
      act: async () => {},
      notice: /^error starting servicemode$/,
      after: async (page) => {
        await expectLarge(page, 'cancel');
        await large(page).click();
        await expectLarge(page, 'start service mode');
      },
    },
  ];
  for (const failure of failures) {
    test(failure.name, async () => {
      const { page, context, errors } = await openPage(browser, site, { ...granted, phone: failure.phone }, { storage: remembered });
      try {
        await large(page).click();
        await failure.act(page);
        assert.match(await noticeText(page), failure.notice);
        if (failure.shot) await screenshot(page, failure.shot);
        // The box is modal: the page behind it takes no clicks until it is dismissed.
        assert.equal(await page.evaluate(() => document.querySelector('#notice').matches(':modal')), true);
        await page.locator('#notice-buttons button').first().click();
        await page.waitForFunction(() => !document.querySelector('#notice').open, null, { timeout: patience });
        await failure.after(page);
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    });
  }
});

describe('the port list', () => {
  test('a chosen adapter is listed, remembered, and selected again after a reload', async () => {
    const { page, context } = await openPage(browser, site, {});
    try {
      assert.equal(await page.locator('#port option').count(), 0, 'nothing granted yet');
      assert.equal(await page.locator('#auto-detect').isChecked(), true, 'detection is on at first');
      await page.getByRole('button', { name: 'Choose port', exact: true }).click();
      await page.waitForFunction(() => document.querySelector('#port').value === 'USB 0403:6001', null, { timeout: patience });
      const stored = await page.evaluate(() => localStorage.getItem('phone-contrast.adapter'));
      assert.deepEqual(JSON.parse(stored), { usbVendorId: 0x0403, usbProductId: 0x6001 });
      await page.locator('#auto-detect').uncheck();
      await page.reload();
      await page.waitForSelector('body[data-ready="true"]', { timeout: patience });
      assert.equal(await page.locator('#auto-detect').isChecked(), false, 'the detection flag is kept');
    } finally {
      await context.close();
    }
  });

  test('a chooser closed without a choice changes nothing', async () => {
    const { page, context, errors } = await openPage(browser, site, { chooserCancels: true });
    try {
      await page.getByRole('button', { name: 'Choose port', exact: true }).click();
      await page.evaluate(() => new Promise((r) => setTimeout(r, 200)));
      assert.equal(await page.locator('#port option').count(), 0);
      assert.equal(await page.evaluate(() => localStorage.getItem('phone-contrast.adapter')), null);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});

describe('a browser without Web Serial', () => {
  test('says what to use instead, and shows no controls', async () => {
    const { page, context, errors } = await openPage(browser, site, { noSerial: true }, { waitReady: false });
    try {
      const message = page.locator('#no-serial');
      await message.waitFor({ timeout: patience });
      const text = await message.textContent();
      for (const word of ['cannot reach serial ports', 'Chrome', 'Edge', 'Opera', 'Linux', 'Windows']) {
        assert.ok(text.includes(word), `the message names ${word}`);
      }
      assert.equal(await page.locator('#window').isVisible(), false);
      await screenshot(page, 'no-serial');
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});

describe('the page opened as a file', () => {
  test('says why it cannot start and how to serve it', async () => {
    const context = await browser.newContext();
    const page = await context.newPage();
    try {
      await page.goto(pathToFileURL(join(siteDir(), 'index.html')).href);
      const message = page.locator('#not-served');
      await message.waitFor({ timeout: patience });
      const text = await message.textContent();
      for (const words of ['file://', 'web server', 'python3 -m http.server', 'scripts/run-web.sh']) {
        assert.ok(text.includes(words), `the message names ${words}`);
      }
      assert.equal(await page.locator('#window').isVisible(), false);
      assert.equal(await page.locator('#no-serial').isVisible(), false);
    } finally {
      await context.close();
    }
  });
});
