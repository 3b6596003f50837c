// SPDX-FileCopyrightText: 2026 the hello-world authors
// SPDX-License-Identifier: MIT

// Runs a WASI command module under Node, with this process's arguments,
// environment and standard descriptors, and exits with the module's status;
// a trap (an abort) exits 134, as SIGABRT would. The global process, not
// node:process: importing that reopens a terminal and drops O_NONBLOCK.
import { readFileSync } from 'node:fs'
import { WASI } from 'node:wasi'

const [path, ...args] = process.argv.slice(2)
const wasi = new WASI({ version: 'preview1', args: [path, ...args], env: process.env,
  returnOnExit: true })
const module = await WebAssembly.compile(readFileSync(path))
// wasiImport, not getImportObject(), which Node 18 lacks.
const instance = await WebAssembly.instantiate(module,
  { wasi_snapshot_preview1: wasi.wasiImport })
try {
  process.exitCode = wasi.start(instance)
} catch (error) {
  if (!(error instanceof WebAssembly.RuntimeError)) throw error
  process.exitCode = 134
}
