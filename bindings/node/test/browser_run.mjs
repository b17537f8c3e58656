// Serves the installed package's folder on 127.0.0.1 and loads browser.html in headless
// Chromium, which prints the page once it has run; fails unless every case passed.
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
const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    try {
        const body = readFileSync(join(folder, path));
        response.writeHead(
            200, { 'content-type': TYPES[extname(path)] ?? 'application/octet-stream' });
        response.end(body);
    } catch {
        response.writeHead(404).end();
    }
});
server.listen(0, '127.0.0.1', () => {
    const profile = mkdtempSync(join(tmpdir(), 'vintrel-chromium-'));
    const flags = [
        '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
        `--user-data-dir=${profile}`, '--dump-dom'
    ];
    // Chromium refuses to start as root with its sandbox; users are not root.
    if (process.getuid?.() === 0) flags.push('--no-sandbox');
    const url = `http://127.0.0.1:${server.address().port}/test/browser.html`;
    const browser = spawn(chromium, [...flags, url], { stdio: ['ignore', 'pipe', 'pipe'] });
    let page = '', log = '';
    browser.stdout.on('data', (chunk) => { page += chunk; });
    browser.stderr.on('data', (chunk) => { log += chunk; });
    const timer = setTimeout(() => browser.kill(), 60000);
    browser.on('close', (code) => {
        clearTimeout(timer);
        server.close();
        rmSync(profile, { recursive: true, force: true });
        const result = page.match(/<pre id="result">([\s\S]*?)<\/pre>/)?.[1] ?? '';
        console.log(
            result || `chromium (${code}) printed no result:\n${page}\n${log.slice(-2000)}`);
        process.exit(/all \d+ cases passed/.test(result) ? 0 : 1);
    });
});
