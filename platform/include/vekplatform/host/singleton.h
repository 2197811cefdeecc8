// The one instance of a class in the process, made on first use.
#pragma once

#include "vekplatform/export.h"

namespace TamUtils {

/// `T` must be an exported class, or each library would get an instance of its own.
template <class T>
class VEKPLATFORM_API Singleton {
public:
    static T& GetInstance() {
        static T instance;
        return instance;
    }
};

}  // namespace TamUtils
