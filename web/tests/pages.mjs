// What every browser test does with its pages: any console error, uncaught
// exception, failed request or answer of 400 or more fails the test.
import assert from 'node:assert/strict';

// A site without online play answers online.json with 404 (offline: no
// answer), and that is how the page learns it: no error.
const isOnlineConfig = (url) => new URL(url).pathname.endsWith('/online.json');
const isOnlineConfigMiss = (text) => /online\.json/.test(text) && /404|Failed to load resource|NetworkError/.test(text);

// Starts collecting the errors of `page`; answers the list they go into.
export function collectErrors(page) {
  const errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error' && !isOnlineConfigMiss(message.text() + ' ' + (message.location()?.url || ''))) {
      errors.push(message.text());
    }
  });
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('requestfailed', (request) => { if (!isOnlineConfig(request.url())) errors.push('failed: ' + request.url()); });
  page.on('response', (response) => {
    if (response.status() >= 400 && !(response.status() === 404 && isOnlineConfig(response.url()))) {
      errors.push(response.status() + ' ' + response.url());
    }
  });
  return errors;
}

// Closes the page and fails on the errors seen up to then: firefox reports
// requests answered 304 as failed once their page is being closed.
export async function closePage({ page, errors }) {
  const seen = [...errors];
  await page.close();
  assert.deepEqual(seen, [], 'errors in the console');
}
