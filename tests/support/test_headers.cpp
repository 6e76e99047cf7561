// The source of test_headers, the target whose precompiled header the tests reuse.
