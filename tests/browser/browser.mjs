// Debian's chromium under puppeteer-core, and a watch on everything a page
// does that it should not: dialogs, console errors, uncaught exceptions and
// requests for anything but the page itself.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

// Chromium as this machine's closed network needs it: no background
// connections, no first-run work. As root it will not start without
// --no-sandbox, which turns its sandbox off: only then is it passed.
export async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'review-chromium-'));
  const args = [
    '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--user-data-dir=' + profile,
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: process.env.BBS_CHROMIUM || 'chromium',
    headless: true,
    args,
    protocolTimeout: 120000,
  });
  browser.profile = profile;
  return browser;
}

export async function close(browser) {
  await browser.close();
  fs.rmSync(browser.profile, {recursive: true, force: true});
}

// A new page of `browser` at `url`, with `watch.trouble` gathering what
// went wrong and `watch.dialogs` every dialog (each dismissed, but for a
// beforeunload, which is accepted so the navigation goes on). `beforeLoad`,
// where given, is called with the new page before it goes to `url` (to add
// a script that runs before the page's own).
export async function openPage(browser, url, viewport, beforeLoad) {
  const page = await browser.newPage();
  if (beforeLoad) await beforeLoad(page);
  await page.setViewport(viewport || {width: 1280, height: 800});
  const watch = {trouble: [], dialogs: []};
  page.on('dialog', async (dialog) => {
    watch.dialogs.push(dialog.type());
    if (dialog.type() === 'beforeunload') {
      await dialog.accept();
    } else {
      watch.trouble.push('a ' + dialog.type() + ' dialog: ' + dialog.message());
      await dialog.dismiss();
    }
  });
  page.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warn') {
      watch.trouble.push('console ' + message.type() + ': ' + message.text());
    }
  });
  page.on('pageerror', (error) => {
    watch.trouble.push('uncaught: ' + error.message);
  });
  page.on('request', (request) => {
    const asked = request.url();
    if (asked !== url && !asked.startsWith('blob:')) {
      watch.trouble.push('a request for ' + asked);
    }
  });
  await page.goto(url, {waitUntil: 'load'});
  return {page, watch};
}

// Downloads of `page` land in `dir`; resolves to the path of the next one
// once it is complete.
export async function catchDownloads(browser, dir) {
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', {
    behavior: 'allowAndName', downloadPath: dir, eventsEnabled: true,
  });
  const names = new Map();
  const waiting = [];
  session.on('Browser.downloadWillBegin', (event) => {
    names.set(event.guid, event.suggestedFilename);
  });
  session.on('Browser.downloadProgress', (event) => {
    if (event.state === 'completed') {
      const next = waiting.shift();
      if (next) {
        next({file: path.join(dir, event.guid),
              suggested: names.get(event.guid)});
      }
    }
  });
  return {
    next(seconds = 60) {
      return new Promise((resolve, reject) => {
        const timer = setTimeout(
            () => reject(new Error('no download within ' + seconds + ' s')),
            seconds * 1000);
        waiting.push((done) => {
          clearTimeout(timer);
          resolve(done);
        });
      });
    },
  };
}
