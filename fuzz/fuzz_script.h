#pragma once

// The byte script the receive-path fuzzer reads, shared with the seed
// generator so the seeds stay in step with the fuzzer.
//
// byte 0: initial PollState (bit 7 set: the byte itself, so values the
//         scheduler does not know occur too; else the byte mod 10)
// byte 1: bit 0 LoadOnConnect, bit 1 open COM1 first, bit 2 message boxes
//         stay up: each reads n, then runs n mod 8 ops before it goes
// then ops, each one byte (mod kOpCount) with its arguments after it.

#include <cstdint>

enum FuzzOp : uint8_t {
    OpReceive = 0,       // n, then n raw bytes as one receive event
    OpTimer1 = 1,        // end of a run
    OpTimer2 = 2,        // scheduler tick
    OpCommand2 = 3,      // read parameters
    OpCommand3 = 4,      // save
    OpCommand4 = 5,      // preset
    OpCommand1 = 6,      // open / close
    OpReceiveSealed = 7, // n, then n bytes received with their CRC appended
    OpTimer3 = 8,        // connect-load timeout
    OpLoseDevice = 9,    // the adapter goes away
    OpEditText = 10,     // field (mod 9: Text1..Text9), n, then n bytes of UTF-8
    kOpCount = 11,
};
