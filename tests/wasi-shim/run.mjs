// SPDX-FileCopyrightText: 2026 the hello-world authors
// SPDX-License-Identifier: MIT

// Runs a WASI command module under a second WASI implementation, the
// JavaScript one of @bjorn3/browser_wasi_shim (no node:wasi), with this
// process's arguments and environment; its standard descriptors are this
// process's own, and a write or close that fails returns the system's
// errno to the module, as a WASI runtime does. Exits with the module's
// status; a trap exits 134, as SIGABRT would.
import { readFileSync, writeSync, closeSync } from 'node:fs'
import { WASI, WASIProcExit, Fd, wasi } from '@bjorn3/browser_wasi_shim'

// The WASI errno of a Node error: EPIPE is ERRNO_PIPE, and so on.
const errnoOf = (error) => wasi[`ERRNO_${String(error.code).slice(1)}`] ?? wasi.ERRNO_IO

class Descriptor extends Fd {
  constructor (fd) {
    super()
    this.fd = fd
  }

  fd_write (data) {
    try {
      return { ret: wasi.ERRNO_SUCCESS, nwritten: writeSync(this.fd, data) }
    } catch (error) {
      return { ret: errnoOf(error), nwritten: 0 }
    }
  }

  fd_read (size) {
    return { ret: wasi.ERRNO_SUCCESS, data: new Uint8Array() }
  }

  fd_close () {
    try {
      closeSync(this.fd)
      return wasi.ERRNO_SUCCESS
    } catch (error) {
      return errnoOf(error)
    }
  }
}

const [path, ...args] = process.argv.slice(2)
const env = Object.entries(process.env).map(([name, value]) => `${name}=${value}`)
const shim = new WASI([path, ...args], env, [0, 1, 2].map((fd) => new Descriptor(fd)))
const module = await WebAssembly.compile(readFileSync(path))
const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: shim.wasiImport })
try {
  process.exitCode = shim.start(instance)
} catch (error) {
  if (error instanceof WASIProcExit) process.exitCode = error.code
  else if (error instanceof WebAssembly.RuntimeError) process.exitCode = 134
  else throw error
}
