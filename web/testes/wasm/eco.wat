;; SPDX-License-Identifier: BSD-2-Clause
;; A game of one line: it reads standard input once, writes what it read to
;; standard output, and exits with status 3; the status is the read's errno
;; when the read fails.  Built with Asyncify, as the game is, so that a
;; read may wait on a Promise.
(module
  (import "wasi_snapshot_preview1" "fd_read" (func $fd_read (param i32 i32 i32 i32) (result i32)))
  (import "wasi_snapshot_preview1" "fd_write" (func $fd_write (param i32 i32 i32 i32) (result i32)))
  (import "wasi_snapshot_preview1" "proc_exit" (func $proc_exit (param i32)))
  (memory (export "memory") 1)
  ;; the iovec at 16 names a buffer of 64 bytes at 64; the count goes at 8
  (data (i32.const 16) "\40\00\00\00\40\00\00\00")
  (func (export "_start") (local $erro i32)
    (local.set $erro (call $fd_read (i32.const 0) (i32.const 16) (i32.const 1) (i32.const 8)))
    (if (local.get $erro) (then (call $proc_exit (local.get $erro))))
    ;; the iovec now names only what was read
    (i32.store (i32.const 20) (i32.load (i32.const 8)))
    (drop (call $fd_write (i32.const 1) (i32.const 16) (i32.const 1) (i32.const 8)))
    (call $proc_exit (i32.const 3))))
