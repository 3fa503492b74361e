say Welcome to the burrows!
