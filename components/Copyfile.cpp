#include "Copyfile.h"

#include "runtime/Exception.h"
#include "runtime/FileIO.h"
#include "ui/Layout.h"
#include "ui/MessageBoxes.h"

#include <cstring>
#include <exception>
#include <memory>
#include <new>

namespace {

// What the system's own copy reports when source and target are one file.
constexpr int kSameFileCode = 32; // ERROR_SHARING_VIOLATION

// One block: read `count` bytes, then write the same count. What a short read
// did not fill goes out as zeros, never as what the buffer held before.
void TransferBlock(TUntypedFile& source, TUntypedFile& target, std::byte* buffer,
                   std::uint32_t count) {
    const std::uint32_t got = BlockRead(source, buffer, count);
    if (got < count)
        std::memset(buffer + got, 0, count - got);
    BlockWrite(target, buffer, count);
}

// Runs one close and its check; only the first failure of the cleanup is
// kept, so every step of the cleanup runs.
void CloseAndCheck(TUntypedFile& f, std::exception_ptr& firstFailure) {
    CloseFile(f);
    try {
        InOutCheck();
    } catch (...) {
        if (!firstFailure)
            firstFailure = std::current_exception();
    }
}

} // namespace

TBlockPlan PlanBlocks(std::int64_t size) {
    if (size <= 0)
        return {0, 0};
    const auto bytes = static_cast<std::uint64_t>(size);
    return {bytes / TcopyFile::kBlockSize,
            static_cast<std::uint32_t>(bytes % TcopyFile::kBlockSize)};
}

TcopyFile::TcopyFile(TComponent* AOwner) : TComponent(AOwner) {}

const PropertyTable& TcopyFile::ClassProperties() {
    static const PropertyTable table(
        &TComponent::ClassProperties(),
        {
            Published<TcopyFile>(
                "Forigin", [](TcopyFile& c, const LayoutValue& v) { c.Forigin = v.AsString(); }),
            Published<TcopyFile>(
                "Fdestination",
                [](TcopyFile& c, const LayoutValue& v) { c.Fdestination = v.AsString(); }),
            Published<TcopyFile>(
                "Warning", [](TcopyFile& c, const LayoutValue& v) { c.Warning = v.AsBoolean(); }),
            Published<TcopyFile>(
                "Left", [](TcopyFile& c, const LayoutValue& v) { c.DesignLeft = v.AsInt(); }),
            Published<TcopyFile>(
                "Top", [](TcopyFile& c, const LayoutValue& v) { c.DesignTop = v.AsInt(); }),
        });
    return table;
}

const PropertyTable& TcopyFile::Properties() const {
    return ClassProperties();
}

void TcopyFile::Execute() {
    // A code some earlier caller left pending must not become this outcome.
    IOResult();

    // A name the file layer cannot hold is refused as a name, whether or not
    // a file has it, just as opening it would be; it is never cut to fit.
    if (Forigin.size() > kMaxFileName) {
        ErrorCode = kIoNameTooLong;
        return;
    }
    if (!FileExists(Forigin)) {
        ErrorCode = 2;
        return;
    }
    if (Warning && FileExists(Fdestination)) {
        if (WarningBox("Replace existing file " + Fdestination + " ?") != TModalResult::Yes)
            return;
    }
    // Creating the destination would empty the origin itself.
    if (SameFile(Forigin, Fdestination)) {
        ErrorCode = kSameFileCode;
        return;
    }

    std::unique_ptr<std::byte[]> buffer(new (std::nothrow) std::byte[kBlockSize]);
    if (!buffer)
        throw EOutOfMemory();

    TUntypedFile source, target;
    bool targetCreated = false;
    AssignFile(source, Forigin);
    Reset(source);
    const std::int64_t size = FileSize64(source);
    // Without a size there is nothing to copy: the destination stays as it
    // was rather than being emptied or created for nothing.
    if (size >= 0) {
        AssignFile(target, Fdestination);
        Rewrite(target);
        targetCreated = true;
        const TBlockPlan plan = PlanBlocks(size);
        for (std::uint64_t i = 0; i < plan.wholeBlocks; ++i)
            TransferBlock(source, target, buffer.get(), kBlockSize);
        if (plan.remainder > 0)
            TransferBlock(source, target, buffer.get(), plan.remainder);
    }
    ErrorCode = IOResult();

    // Origin first, then the destination, then the buffer; a close that
    // raises does not stop the rest, and the first failure is the one raised.
    std::exception_ptr firstFailure;
    CloseAndCheck(source, firstFailure);
    // A destination never asked for has nothing to close and nothing to report.
    if (targetCreated)
        CloseAndCheck(target, firstFailure);
    buffer.reset();
    if (firstFailure)
        std::rethrow_exception(firstFailure);
}

void RegisterCopyFileComponent() {
    RegisterComponentClass<TcopyFile>();
}
