// Just enough PNG for the tests' screenshots: 8-bit greyscale, RGB and RGBA, with or
// without alpha, not interlaced, read into RGBA; written back as RGBA.
import zlib from 'node:zlib';

function crcTable()
{
    const t = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
        let c = n;
        for (let k = 0; k < 8; ++k)
            c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
        t[n] = c >>> 0;
    }
    return t;
}
const kCrc = crcTable();

function crc32(bytes)
{
    let c = 0xffffffff;
    for (const b of bytes)
        c = kCrc[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
}

// { width, height, data: Uint8Array of RGBA, row by row }
export function decodePng(buffer)
{
    const b = Buffer.from(buffer);
    if (b.readUInt32BE(0) !== 0x89504e47)
        throw new Error('not a PNG');
    let at = 8;
    let width = 0, height = 0, depth = 0, type = 0, interlace = 0;
    const idat = [];
    while (at < b.length) {
        const length = b.readUInt32BE(at);
        const kind = b.toString('latin1', at + 4, at + 8);
        const body = b.subarray(at + 8, at + 8 + length);
        if (kind === 'IHDR') {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            depth = body[8];
            type = body[9];
            interlace = body[12];
        } else if (kind === 'IDAT') {
            idat.push(body);
        } else if (kind === 'IEND') {
            break;
        }
        at += 12 + length;
    }
    const channels = { 0: 1, 2: 3, 4: 2, 6: 4 }[type];
    if (depth !== 8 || !channels || interlace)
        throw new Error(`PNG of depth ${depth}, type ${type}, interlace ${interlace}: not read here`);
    const raw = zlib.inflateSync(Buffer.concat(idat));
    const stride = width * channels;
    const rows = Buffer.alloc(stride * height);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        const out = rows.subarray(y * stride, (y + 1) * stride);
        const up = y > 0 ? rows.subarray((y - 1) * stride, y * stride) : null;
        for (let x = 0; x < stride; ++x) {
            const a = x >= channels ? out[x - channels] : 0;
            const u = up ? up[x] : 0;
            const c = up && x >= channels ? up[x - channels] : 0;
            let v = line[x];
            if (filter === 1)
                v += a;
            else if (filter === 2)
                v += u;
            else if (filter === 3)
                v += (a + u) >> 1;
            else if (filter === 4) {
                const p = a + u - c;
                const pa = Math.abs(p - a), pb = Math.abs(p - u), pc = Math.abs(p - c);
                v += pa <= pb && pa <= pc ? a : pb <= pc ? u : c;
            }
            out[x] = v & 0xff;
        }
    }
    const data = new Uint8Array(width * height * 4);
    for (let i = 0, j = 0; i < width * height; ++i, j += channels) {
        const grey = channels <= 2;
        data[i * 4] = rows[j];
        data[i * 4 + 1] = grey ? rows[j] : rows[j + 1];
        data[i * 4 + 2] = grey ? rows[j] : rows[j + 2];
        data[i * 4 + 3] = channels === 4 ? rows[j + 3] : channels === 2 ? rows[j + 1] : 255;
    }
    return { width, height, data };
}

function chunk(kind, body)
{
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(kind, 4, 'latin1');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
    return Buffer.concat([head, body, crc]);
}

export function encodePng({ width, height, data })
{
    const header = Buffer.alloc(13);
    header.writeUInt32BE(width, 0);
    header.writeUInt32BE(height, 4);
    header[8] = 8;
    header[9] = 6;
    const raw = Buffer.alloc((width * 4 + 1) * height);
    for (let y = 0; y < height; ++y)
        Buffer.from(data.buffer, data.byteOffset + y * width * 4, width * 4).copy(raw, y * (width * 4 + 1) + 1);
    return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
        chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

export function cropImage(image, left, top, width, height)
{
    const data = new Uint8Array(width * height * 4);
    for (let y = 0; y < height; ++y)
        for (let x = 0; x < width; ++x) {
            const sx = left + x, sy = top + y;
            if (sx < 0 || sy < 0 || sx >= image.width || sy >= image.height)
                continue;
            data.set(image.data.subarray((sy * image.width + sx) * 4, (sy * image.width + sx) * 4 + 4), (y * width + x) * 4);
        }
    return { width, height, data };
}

// Each pixel made a `factor` × `factor` square.
export function enlarge(image, factor)
{
    const width = image.width * factor, height = image.height * factor;
    const data = new Uint8Array(width * height * 4);
    for (let y = 0; y < height; ++y)
        for (let x = 0; x < width; ++x) {
            const from = (Math.floor(y / factor) * image.width + Math.floor(x / factor)) * 4;
            data.set(image.data.subarray(from, from + 4), (y * width + x) * 4);
        }
    return { width, height, data };
}

// The RGB of the pixel at (x, y), as 0xRRGGBB.
export function pixelAt(image, x, y)
{
    const i = (y * image.width + x) * 4;
    return (image.data[i] << 16) | (image.data[i + 1] << 8) | image.data[i + 2];
}
