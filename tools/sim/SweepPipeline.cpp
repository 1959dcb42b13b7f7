#include "SweepPipeline.h"

#include <istream>
#include <ostream>
#include <utility>

#include "OutputFailure.h"
#include "SweepLine.h"

SweepPipeline::SweepPipeline(const PhysicsEngine& engine, std::size_t threads,
                             const std::vector<Patch>& patches, bool malformedLineRows,
                             std::istream& in, std::ostream& out, std::ostream& err)
    : input(*in.rdbuf()),
      out(out),
      err(err),
      reading(longestSweepLine),
      onWorkers(longestSweepLine),
      spare(longestSweepLine),
      answering(engine, threads, patches, malformedLineRows) {}

int SweepPipeline::run() {
    while (true) {
        const InputLines::Read read = readBlock();
        // (Kept before the block's whole lines move on.)
        const std::string readFailure = reading.readFailure();
        if (!finishBlockOnWorkers()) {
            return refuseLine();
        }
        if (read == InputLines::Read::blockFull && answering.threadCount() > 1) {
            answerBlockOnWorkers();
            // The rows of the block before, while the workers answer this one.
            if (!writeRows(false)) {
                return 1;
            }
            continue;
        }
        // On one thread, or with a block that is not full: answered before reading on.
        if (!answerBlockNow()) {
            return refuseLine();
        }
        if (read == InputLines::Read::lineTooLong) {
            return refuseLongLine();
        }
        if (read == InputLines::Read::readFailed) {
            return refuseInput(readFailure);
        }
        if (read == InputLines::Read::blockFull) {
            if (!writeRows(false)) {
                return 1;
            }
            continue;
        }
        // No more input waits: the rows go out before the reading waits for it.
        if (!writeRows(true)) {
            return 1;
        }
        if (!reading.waitForInput(input)) {
            return endOfInput();
        }
    }
}

InputLines::Read SweepPipeline::readBlock() {
    return reading.readWaiting(input, blockLines);
}

bool SweepPipeline::finishBlockOnWorkers() {
    return answering.finish(fault);
}

void SweepPipeline::answerBlockOnWorkers() {
    std::swap(onWorkers, reading);
    onWorkers.continueInto(reading);
    startAnswering(onWorkers);
}

bool SweepPipeline::answerBlockNow() {
    answering.writeRows(out);
    // A block of no whole line is left as it is: a long line that arrives in many pieces
    // is not copied from block to block each time the input pauses.
    if (reading.size() == 0) {
        return true;
    }
    startAnswering(reading);
    const bool readable = answering.finish(fault);
    reading.continueInto(spare);
    std::swap(reading, spare);
    if (readable) {
        answering.writeRows(out);
    }
    return readable;
}

void SweepPipeline::startAnswering(const InputLines& block) {
    answering.start(block, answered);
    answered += block.size();
}

bool SweepPipeline::writeRows(bool flush) {
    answering.writeRows(out);
    if (flush) {
        out.flush();
    }
    if (!out) {
        refuseOutput(err);
        return false;
    }
    return true;
}

int SweepPipeline::endOfInput() {
    if (!reading.readFailure().empty()) {
        return refuseInput(reading.readFailure());
    }
    // The last line, when it has no line end.
    if (!answerBlockNow()) {
        return refuseLine();
    }
    return writeRows(true) ? 0 : 1;
}

int SweepPipeline::refuseLine() {
    answering.writeRows(out);
    out.flush();
    err << "trundleball-sim: " << fault
        << "; expected seven finite numbers \"sx sy sz ex ey ez r\", r not negative" << std::endl;
    return 1;
}

int SweepPipeline::refuseLongLine() {
    fault = "standard input, line " + std::to_string(answered + 1) + ": " + sweepLineTooLong();
    return refuseLine();
}

int SweepPipeline::refuseInput(const std::string& why) {
    answering.writeRows(out);
    out.flush();
    err << "trundleball-sim: standard input, line " << answered + 1 << ": cannot read: " << why
        << std::endl;
    return 1;
}
