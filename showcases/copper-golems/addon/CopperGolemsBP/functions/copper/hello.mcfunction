# Run with /function copper/hello
say A copper golem says hello!
