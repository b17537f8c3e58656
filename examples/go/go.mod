module example.com/vintrel/worked_example

go 1.19
