// SPDX-License-Identifier: GPL-3.0-or-later
// What every page test needs: Debian's chromium driven by playwright-core, the site served
// on localhost, a page with navigator.serial replaced before its scripts run, and waits
// that give a loaded machine time.
import { mkdirSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from './server.js';

const here = dirname(fileURLToPath(import.meta.url));
export const fakeSerialScript = join(here, 'fake-serial.js');

// Generous: a check of what the worker did waits for it instead of reading at once.
export const patience = 10_000;

// PAGE_SITE: the built site's folder (run.sh sets it).
export function siteDir() {
  if (!process.env.PAGE_SITE) throw new Error('PAGE_SITE names no site folder (run the tests through run.sh)');
  return process.env.PAGE_SITE;
}

export async function startBrowser() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
  });
}

export async function startSite() { return serve(siteDir()); }

// A fresh profile (its own localStorage) with the fake port configured by `config` (see
// fake-serial.js). `storage`: localStorage entries the profile starts with.
export async function openPage(browser, site, config = {}, { storage = {}, waitReady = true } = {}) {
  const context = await browser.newContext({
    viewport: { width: 480, height: 420 },
    deviceScaleFactor: 1,
    acceptDownloads: true,
    colorScheme: 'light',
  });
  await context.addInitScript(({ config, storage }) => {
    window.__fakeSerialConfig = config;
    if (!sessionStorage.getItem('seeded')) {
      for (const [key, value] of Object.entries(storage)) localStorage.setItem(key, value);
      sessionStorage.setItem('seeded', '1');
    }
  }, { config, storage });
  await context.addInitScript({ path: fakeSerialScript });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  await page.goto(site.url);
  if (waitReady) await page.waitForSelector('body[data-ready="true"]', { timeout: patience });
  return { page, context, errors };
}

// The fake port's record, read inside the page.
export const record = (page) => page.evaluate(() => window.__fakeSerial.record);

// Waits until the fake port's record satisfies `test` (a function of the record run here).
export async function waitForRecord(page, test, what) {
  const end = Date.now() + patience;
  let last;
  while (Date.now() < end) {
    last = await record(page);
    if (test(last)) return last;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`gave up waiting for ${what}; written: ${JSON.stringify(last?.written.slice(-8))}`);
}

// A picture of the page for docs/ (when PAGE_SCREENSHOTS names a folder).
export async function screenshot(page, name) {
  const dir = process.env.PAGE_SCREENSHOTS;
  if (!dir) return;
  mkdirSync(dir, { recursive: true });
  await page.screenshot({ path: join(dir, `web-${name}.png`), fullPage: true, animations: 'disabled', caret: 'initial' });
}

// What the page shows, for a failure's message.
const shown = (page) => page.evaluate(() => ({
  status: document.querySelector('#status').textContent,
  large: document.querySelector('#large').textContent,
  notice: document.querySelector('#notice').open ? document.querySelector('#notice-text').textContent : null,
})).catch(() => 'the page is gone');

async function waitShown(page, test, arg, what) {
  try {
    await page.waitForFunction(test, arg, { timeout: patience });
  } catch (error) {
    throw new Error(`gave up waiting for ${what}; the page shows ${JSON.stringify(await shown(page))}`, { cause: error });
  }
}

// The large button place, and waits for its caption (enabled) and for the status line.
export const large = (page) => page.locator('#large');
export const expectLarge = (page, caption) => waitShown(page, (c) => {
  const button = document.querySelector('#large');
  return button.textContent === c && button.getAttribute('aria-disabled') !== 'true';
}, caption, `the large button to read "${caption}"`);
export const expectStatus = (page, text) =>
  waitShown(page, (t) => document.querySelector('#status').textContent === t, text, `the status "${text}"`);

// The text of the modal notice, once it is shown.
export async function noticeText(page) {
  await page.locator('dialog#notice[open]').waitFor({ timeout: patience });
  return page.locator('#notice-text').textContent();
}

// The open box as Chromium's accessibility tree has it: its role, name and description,
// which a screen reader announces.
export async function noticeAccessibility(page) {
  await page.locator('dialog#notice[open]').waitFor({ timeout: patience });
  const cdp = await page.context().newCDPSession(page);
  try {
    const { nodes } = await cdp.send('Accessibility.getFullAXTree');
    const dialog = nodes.find((n) => !n.ignored && n.role?.value === 'dialog');
    return dialog && { name: dialog.name?.value ?? '', description: dialog.description?.value ?? '' };
  } finally {
    await cdp.detach();
  }
}

// The id of the element with the keyboard focus.
export const focusedId = (page) => page.evaluate(() => document.activeElement?.id ?? '');
