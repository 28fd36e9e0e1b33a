// The README's picture of the review page (doc/review_page.png): the page
// as a reviewer sees it at work, with the first pair opened and the
// summary scrolled away above, at 1280×1100 (PICTURE_SIZE): tall enough
// for the pair's fields, its waterfall and the first of its reasons. The browser test takes it on the
// sample board; doc/review_page.sh runs this file to make the README's.
//
//   node picture_page.mjs PAGE.html PICTURE.png
import fs from 'node:fs';
import {pathToFileURL} from 'node:url';

import {close, launch, openPage} from './browser.mjs';

export const PICTURE_SIZE = {width: 1280, height: 1100};

// Takes the picture of the open `page` into `file`.
export async function pictureReview(page, file) {
  const first = await page.$('#pairs-body tr.pair .open');
  if (first) await first.click();
  await page.$eval('#list', (list) => list.scrollIntoView());
  await page.evaluate(() => new Promise((resolve) =>
    requestAnimationFrame(() => requestAnimationFrame(resolve))));
  await page.screenshot({path: file});
}

async function main([pageFile, file]) {
  if (!pageFile || !file) {
    throw new Error('usage: node picture_page.mjs PAGE.html PICTURE.png');
  }
  const browser = await launch();
  try {
    const url = pathToFileURL(fs.realpathSync(pageFile)).href;
    const {page, watch} = await openPage(browser, url, PICTURE_SIZE);
    await pictureReview(page, file);
    if (watch.trouble.length) throw new Error(watch.trouble.join('; '));
  } finally {
    await close(browser);
  }
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  main(process.argv.slice(2)).catch((error) => {
    console.error('picture_page: ' + error.message);
    process.exit(1);
  });
}
