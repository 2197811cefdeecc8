// A workgroup that handles a block of 1024 elements, four neighbours to an invocation, and the prefix sum over it.

layout(local_size_x = 256) in;

const uint kBlockSize = 1024;
const uint kPerInvocation = 4;

// Sums stop at the largest value, so that a total that does not fit cannot pass for a small one.
uint Add(uint a, uint b) {
    return a + min(b, ~a);
}

shared uint partialSums[256];

// The sum of `value` over the invocations before this one. All invocations must call it, once.
uint SumBefore(uint value) {
    uint self = gl_LocalInvocationIndex;
    partialSums[self] = value;
    for (uint reach = 1; reach < gl_WorkGroupSize.x; reach *= 2) {
        barrier();
        value = Add(value, self >= reach ? partialSums[self - reach] : 0);
        barrier();
        partialSums[self] = value;
    }
    barrier();
    return self > 0 ? partialSums[self - 1] : 0;
}
