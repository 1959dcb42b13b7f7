#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "InputLines.h"
#include "SweepAnswering.h"

class Patch;
class PhysicsEngine;

// The sweep mode's loop, in three steps repeated until the input ends: read a block of
// lines, answer it, write its rows. The rows keep the lines' order.
//
// With more than one thread a full block is answered on the workers while this thread
// reads the next one and writes the rows of the one before. A block read up to where no
// more input waits is answered at once, on every thread, and its rows are written and
// flushed before the next read waits: a program that writes a line and waits for its row
// gets it (co-process use).
//
// The first line that cannot be read, the first read that fails and the first write that
// fails end the loop with a one-line message on the error stream, after the rows of the
// lines before.
class SweepPipeline {
  public:
    // Lines a block: enough, on a large terrain, for many of a block's sweeps to pass near
    // another one of it, and for the threads to share (a block also ends at
    // InputLines::blockBytes).
    static constexpr std::size_t blockLines = std::size_t{1} << 16;

    SweepPipeline(const PhysicsEngine& engine, std::size_t threads,
                  const std::vector<Patch>& patches, bool malformedLineRows, std::istream& in,
                  std::ostream& out, std::ostream& err);

    // Answers every line of the input; the exit status: 0, or 1 after the message.
    int run();

    std::uint64_t linesAnswered() const { return answered; }
    const SweepAnswering& answers() const { return answering; }

  private:
    // Reads what the input has waiting into `reading`, up to a full block.
    InputLines::Read readBlock();
    // Waits for the block answered on the workers, if any, and keeps its rows; false at a
    // line that cannot be read (`fault` says which and why).
    bool finishBlockOnWorkers();
    // Hands the full block read to the workers and goes on reading into the next one,
    // which takes the line begun.
    void answerBlockOnWorkers();
    // Writes the rows kept, answers the whole lines read on every thread and writes their
    // rows; the line begun stays to be read on. False at a line that cannot be read.
    bool answerBlockNow();
    // Starts answering the block's whole lines, numbered on from the lines before.
    void startAnswering(const InputLines& block);
    // Writes the rows kept (and flushes them when asked); false, after the message, when
    // they cannot be written, which ends the loop at once however much input follows.
    bool writeRows(bool flush);
    // The input has ended (or cannot be read): the last line, the last rows.
    int endOfInput();

    // After the rows of the lines before it: the line that cannot be read, or the input.
    int refuseLine();
    int refuseLongLine();
    int refuseInput(const std::string& why);

    std::streambuf& input;
    std::ostream& out;
    std::ostream& err;
    // The block being read, the one answered on the workers meanwhile, and a spare one
    // that the line begun moves to when a block is answered at once. Each holds at most
    // about InputLines::blockBytes and a line begun of at most longestSweepLine bytes, so
    // that the memory does not grow with the input. Declared before the answering, they
    // outlive it: a return or an exception while a block is on the workers leaves them to
    // end it (the answering's destructor joins them) on lines that are still there.
    InputLines reading;
    InputLines onWorkers;
    InputLines spare;
    SweepAnswering answering;
    std::uint64_t answered = 0;
    std::string fault;
};
