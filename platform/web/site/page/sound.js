// The sounds: the WAV decoder's samples as an AudioBuffer, played through Web Audio. The
// audio context starts at the first gesture; a page without audio output has none and
// plays silently, keeping time as if it played.
import { SDV } from './state.js';

// What the page's audio graph was given, for the tests: one entry per event,
// {event: 'open' | 'play' | 'close', name, frames, channels, rate, audible}.
window.sdvAudioLog = [];

let audio = null;
let audioFailed = false;

function audioContext() {
  if (audio || audioFailed) return audio;
  try {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) throw new Error('no Web Audio');
    audio = new Context();
  } catch (e) {
    audioFailed = true;
  }
  return audio;
}

function wake() {
  const context = audioContext();
  if (context && context.state === 'suspended') context.resume().catch(() => {});
}
document.addEventListener('pointerdown', wake, true);
document.addEventListener('keydown', wake, true);

const sounds = new Map();

function logEntry(event, s, audible) {
  const entry = { event, name: s.name, frames: s.frames, channels: s.channels, rate: s.rate };
  if (audible !== undefined) entry.audible = audible;
  window.sdvAudioLog.push(entry);
}

SDV.soundOpen = function (element, name, samples, frames, channels, rate) {
  const planar = [];
  for (let c = 0; c < channels; ++c) {
    const channel = new Float32Array(frames);
    for (let i = 0; i < frames; ++i) channel[i] = samples[i * channels + c];
    planar.push(channel);
  }
  const s = { name, frames, channels, rate, planar, buffer: null, source: null, endsAt: 0 };
  sounds.set(element, s);
  logEntry('open', s, !!audio);
};

// Starts the sound's source; it plays until the graph has played it to the end.
function start(context, s) {
  try {
    if (!s.buffer) {
      s.buffer = context.createBuffer(s.channels, Math.max(1, s.frames), s.rate);
      s.planar.forEach((channel, c) => s.buffer.copyToChannel(channel, c));
    }
    const source = context.createBufferSource();
    source.buffer = s.buffer;
    source.connect(context.destination);
    source.onended = () => {
      if (s.source === source) s.source = null;
    };
    source.start();
    s.source = source;
  } catch (e) {
    s.source = null; // silently, as without an output
  }
}

SDV.soundPlay = function (element) {
  const s = sounds.get(element);
  if (!s || SDV.soundPlaying(element)) return;
  const context = audioContext();
  // A source left from a context that never ran (no output, or no gesture yet) would
  // play late, together with every one after it: only the newest may.
  stop(s);
  if (context) start(context, s);
  s.endsAt = performance.now() + (s.frames / s.rate) * 1000;
  logEntry('play', s, !!(context && s.source));
};

// A sound plays for its length on the page's clock; where the graph runs, until the graph
// has played it to the end. A context that does not run (Firefox without an audio
// output stays suspended) ends no source, so it counts as no graph.
SDV.soundPlaying = function (element) {
  const s = sounds.get(element);
  if (!s) return false;
  if (s.source && audio && audio.state === 'running') return true;
  return performance.now() < s.endsAt;
};

function stop(s) {
  if (!s.source) return;
  try {
    s.source.stop();
  } catch (e) {
    // it had ended, or never started
  }
  s.source = null;
}

SDV.soundClose = function (element) {
  const s = sounds.get(element);
  if (!s) return;
  stop(s);
  sounds.delete(element);
  logEntry('close', s);
};

export function closeSounds() {
  for (const id of [...sounds.keys()]) SDV.soundClose(id);
}
