// For the passes that run on a fixed number of workgroups, however much input there is.

layout(local_size_x = 256) in;

#define FOR_EACH(index, count) \
    for (uint index = gl_GlobalInvocationID.x; index < (count); index += gl_NumWorkGroups.x * gl_WorkGroupSize.x)
