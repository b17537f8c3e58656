// Serves the installed package's folder on 127.0.0.1 and loads its pages in headless Chromium,
// which prints each page once it has run; fails unless every page says it passed. Each page is
// served under a Content-Security-Policy, sent as a header on every response:
//   none                               browser.html: every case passes
//   script-src 'self' 'wasm-unsafe-eval'   browser.html: every case passes
//   script-src 'self'                  refused.html: the import succeeds and every call throws an
//                                      Error that names 'wasm-unsafe-eval'
//   node browser_run.mjs FOLDER [CHROMIUM]
import {spawn} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {createServer} from 'node:http';
import {tmpdir} from 'node:os';
import {extname, join, normalize} from 'node:path';

const [folder, chromium = 'chromium'] = process.argv.slice(2);
const TYPES = {
    '.html': 'text/html',
    '.mjs': 'text/javascript',
    '.js': 'text/javascript'
};
// Each run's policy is the first part of its pages' path, so that the modules they import are
// served under it too.
const POLICIES = {
    open: null,
    allowed: 'script-src \'self\' \'wasm-unsafe-eval\'',
    strict: 'script-src \'self\''
};
const RUNS = [
    ['open', 'browser.html', /all \d+ cases passed/],
    ['allowed', 'browser.html', /all \d+ cases passed/],
    ['strict', 'refused.html', /every call refused, naming 'wasm-unsafe-eval'/]
];

const server = createServer((request, response) => {
    const [, policy, ...rest] = new URL(request.url, 'http://x').pathname.split('/');
    const path = normalize(decodeURIComponent(rest.join('/')));
    try {
        const body = readFileSync(join(folder, path));
        const headers = { 'content-type': TYPES[extname(path)] ?? 'application/octet-stream' };
        if (POLICIES[policy]) headers['content-security-policy'] = POLICIES[policy];
        response.writeHead(200, headers);
        response.end(body);
    } catch {
        response.writeHead(404).end();
    }
});

function page(url) {
    const profile = mkdtempSync(join(tmpdir(), 'vintrel-chromium-'));
    const flags = [
        '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
        `--user-data-dir=${profile}`, '--dump-dom'
    ];
    // Chromium refuses to start as root with its sandbox; users are not root.
    if (process.getuid?.() === 0) flags.push('--no-sandbox');
    const browser = spawn(chromium, [...flags, url], { stdio: ['ignore', 'pipe', 'pipe'] });
    let dom = '', log = '';
    browser.stdout.on('data', (chunk) => { dom += chunk; });
    browser.stderr.on('data', (chunk) => { log += chunk; });
    const timer = setTimeout(() => browser.kill(), 60000);
    return new Promise((resolve) => browser.on('close', (code) => {
        clearTimeout(timer);
        rmSync(profile, { recursive: true, force: true });
        const result = dom.match(/<pre id="result">([\s\S]*?)<\/pre>/)?.[1] ?? '';
        resolve(result || `chromium (${code}) printed no result:\n${dom}\n${log.slice(-2000)}`);
    }));
}

server.listen(0, '127.0.0.1', async () => {
    let failed = false;
    for (const [policy, file, passed] of RUNS) {
        const result =
            await page(`http://127.0.0.1:${server.address().port}/${policy}/test/${file}`);
        console.log(`${file}, Content-Security-Policy: ${POLICIES[policy] ?? 'none'}\n${result}`);
        failed ||= !passed.test(result);
    }
    server.close();
    process.exit(failed ? 1 : 0);
});
