#include "support/Raised.h"

#include "runtime/Exception.h"
#include "runtime/FileIO.h"

#include <exception>

namespace qdtest {

Raised RaisedBy(const std::function<void()>& action) {
    try {
        action();
    } catch (const EInOutError& e) {
        return {true, e.ClassName(), e.Message(), e.ErrorCode, e.WideMessage()};
    } catch (const Exception& e) {
        return {true, e.ClassName(), e.Message(), 0, e.WideMessage()};
    } catch (const std::exception& e) {
        return {true, "std::exception", e.what()};
    }
    return {};
}

} // namespace qdtest
