# Run with /function glimmer/welcome
say Welcome to Glimmer Caves!
give @s torch 16
