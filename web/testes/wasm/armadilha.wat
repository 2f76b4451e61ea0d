;; SPDX-License-Identifier: BSD-2-Clause
;; A game that traps: it reads standard input once (so that the trap may
;; come after a wait on a Promise), then runs into unreachable.  Built with
;; Asyncify, as the game is.
(module
  (import "wasi_snapshot_preview1" "fd_read" (func $fd_read (param i32 i32 i32 i32) (result i32)))
  (memory (export "memory") 1)
  ;; the iovec at 16 names a buffer of 64 bytes at 64; the count goes at 8
  (data (i32.const 16) "\40\00\00\00\40\00\00\00")
  (func (export "_start")
    (drop (call $fd_read (i32.const 0) (i32.const 16) (i32.const 1) (i32.const 8)))
    (unreachable)))
